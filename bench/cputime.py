"""What the benchmark scripts share: the CPU time of other processes, counted precisely, and
medians with their spread."""
import statistics
import time


def process_cpu_ns(pid):
    """The CPU time of process `pid` so far, all its threads (also those that ended), in the
    scheduler's nanoseconds: the process's CPU-time clock, as clock_getcpuclockid(3) makes it.
    None when the process is gone."""
    clock = (~pid << 3) | 2  # the kernel's process clock: CPUCLOCK_SCHED of that pid
    try:
        return time.clock_gettime_ns(clock)
    except OSError:
        return None


def cpu_of(pids):
    """The CPU time of the processes together, in nanoseconds; the gone count nothing."""
    return sum(filter(None, (process_cpu_ns(pid) for pid in pids)))


def spread(values):
    """The middle half of the values (all of them when there are fewer than four)."""
    if len(values) < 4:
        return min(values), max(values)
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def summary(values, unit, digits=1):
    low, high = spread(values)
    return f"{statistics.median(values):7.{digits}f} {unit} ({low:.{digits}f}-{high:.{digits}f})"


def ratio_summary(values):
    low, high = spread(values)
    return f"{statistics.median(values):.2f}x ({low:.2f}-{high:.2f})"
