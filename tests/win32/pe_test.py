#!/usr/bin/python3
"""The built Sample.exe read back as Windows reads it: the version resource, the icon group and
its images, the manifest, and the DLLs it imports.

    pe_test.py SAMPLE.EXE SAMPLE.ICO
"""
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
US_ENGLISH = 0x0409
# Windows' own DLLs: a statically linked program needs no other (no C++ or GCC runtime DLL).
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "gdiplus.dll", "comctl32.dll",
               "shell32.dll", "msvcrt.dll", "advapi32.dll", "ole32.dll", "uxtheme.dll",
               "oleacc.dll", "oleaut32.dll"}

failures = []


def expect(what, actual, wanted):
    if actual != wanted:
        failures.append(f"{what}: {actual!r}, expected {wanted!r}")


def resources(pe, type_id):
    """{id: (language, bytes)} of one resource type."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != type_id:
            continue
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = language.data.struct
                found[entry.id] = (language.id,
                                   pe.get_data(data.OffsetToData, data.Size))
    return found


def ico_images(path):
    """The .ico file's directory entries and each image's bytes, in file order."""
    with open(path, "rb") as f:
        ico = f.read()
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert kind == 1, "not an icon file"
    images = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", ico, 6 + 16 * i)
        images.append(((width, height, colours, planes, bits, size), ico[offset:offset + size]))
    return images


def check_version(pe):
    versions = resources(pe, RT_VERSION)
    expect("version resources", sorted(versions), [1])
    expect("version resource language", versions.get(1, (None,))[0], US_ENGLISH)
    fixed = pe.VS_FIXEDFILEINFO[0]
    expect("fixed part: signature", fixed.Signature, 0xFEEF04BD)
    expect("file version 1.0.0.0", (fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0))
    expect("product version 1.0.0.0", (fixed.ProductVersionMS, fixed.ProductVersionLS),
           (0x00010000, 0))
    expect("file flags", fixed.FileFlags, 0)
    expect("file flags mask", fixed.FileFlagsMask, 0x3F)
    expect("operating system (32-bit Windows)", fixed.FileOS, 0x4)
    expect("file type (application)", fixed.FileType, 1)
    expect("file subtype", fixed.FileSubtype, 0)
    tables = {}
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode()] = {k.decode(): v.decode()
                                                 for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations.append(var.entry.get(b"Translation"))
    expect("string blocks", sorted(tables), ["040904B0"])
    expect("strings", tables.get("040904B0"), {
        "FileVersion": "1.00",
        "ProductVersion": "1.00",
        "InternalName": "Sample",
        "OriginalFilename": "Sample.exe",
        "CompanyName": "Lumora",
        "ProductName": "Lumora Sample",
    })
    expect("translation (US English, Unicode)", translations, ["0x0409 0x04b0"])


def check_icons(pe, ico_path):
    groups = resources(pe, RT_GROUP_ICON)
    expect("icon groups", sorted(groups), [1])
    icons = resources(pe, RT_ICON)
    expect("icon images", sorted(icons), [30001, 30002, 30003])
    if 1 not in groups:
        return
    language, group = groups[1]
    expect("icon group language", language, US_ENGLISH)
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    expect("icon group header", (reserved, kind, count), (0, 1, 3))
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
    # (width, height, colours, bits per pixel, id): the sizes and depths the program's icon has.
    expect("icon group entries", [(e[0], e[1], e[2], e[5], e[7]) for e in entries],
           [(32, 32, 2, 1, 30001), (32, 32, 16, 4, 30002), (16, 16, 16, 4, 30003)])
    ico = ico_images(ico_path)
    expect("icon group size", len(entries), len(ico))
    for entry, (directory, data) in zip(entries, ico):
        image_id = entry[7]
        stored = icons.get(image_id, (None, b""))[1]
        width, height, colours, _, planes, bits, size, _ = entry
        expect(f"image {image_id}: its directory entry", (width, height, colours, planes, bits, size),
               directory)
        expect(f"image {image_id}: bytes as in the icon file", stored, data)
        # Each image carries its mask after the colour bits: header, palette, colour, mask.
        header_size, width, double_height, _, bits = struct.unpack_from("<IiiHH", stored, 0)
        expect(f"image {image_id}: bitmap height counts the mask", double_height, 2 * width)
        row = lambda depth: ((width * depth + 31) // 32) * 4
        expect(f"image {image_id}: colour bits and mask", len(stored),
               header_size + 4 * (1 << bits) + row(bits) * width + row(1) * width)


def check_manifest(pe):
    manifests = resources(pe, RT_MANIFEST)
    expect("manifests", sorted(manifests), [1])
    text = manifests.get(1, (None, b""))[1].decode("utf-8", "replace")
    for needed in ("PerMonitorV2", 'name="Microsoft.Windows.Common-Controls"',
                   'version="6.0.0.0"'):
        if needed not in text:
            failures.append(f"the manifest lacks {needed}")


def check_imports(pe):
    dlls = sorted(d.dll.decode().lower() for d in pe.DIRECTORY_ENTRY_IMPORT)
    others = [dll for dll in dlls if dll not in SYSTEM_DLLS]
    expect("DLLs that are not Windows' own", others, [])
    expect("subsystem (windows)", pe.OPTIONAL_HEADER.Subsystem,
           pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])


def main():
    exe, ico = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    check_version(pe)
    check_icons(pe, ico)
    check_manifest(pe)
    check_imports(pe)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
