# Windows packages: filled in below.
