#!/usr/bin/env python3
"""The Windows programs' resources, read back from the files with wrestool
(icoutils): the icon IDI_ICON1 in every size from 16 to 256, the version
resource with the project's version, and the manifest (Windows 10 and 11,
per-monitor v2 DPI awareness as Qt sets it, no elevation).
Usage: check_resources.py VERSION PROGRAM.exe..."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

version, programs = sys.argv[1], sys.argv[2:]
sizes = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]
windows10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
failures = []


def extract(program, kind, name, raw=True):
    return subprocess.run(["wrestool", "-x", f"--type={kind}", f"--name={name}", program] +
                          (["--raw"] if raw else []), capture_output=True, check=True).stdout


def strings(resource):
    """The version resource's string table: name -> value."""
    text = resource.decode("utf-16-le", errors="replace")
    found = {}
    for key in ["CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                "OriginalFilename", "ProductName", "ProductVersion"]:
        m = re.search(key + "\0+([^\0]*)\0", text)
        found[key] = m.group(1) if m else None
    return found


for program in programs:
    name = os.path.basename(program)
    listing = subprocess.run(["wrestool", "-l", program], capture_output=True, text=True).stdout
    print(f"{name}:\n" + "".join(f"  {l}\n" for l in listing.splitlines() if "type=3 " not in l))

    with tempfile.NamedTemporaryFile(suffix=".ico") as ico:
        ico.write(extract(program, 14, "IDI_ICON1", raw=False))
        ico.flush()
        icons = subprocess.run(["icotool", "-l", ico.name], capture_output=True, text=True).stdout
    got = sorted({int(m) for m in re.findall(r"--width=(\d+)", icons)})
    print(f"  icon sizes: {got}")
    if got != sizes:
        failures.append(f"{name}: icon sizes {got}, not {sizes}")

    info = extract(program, 16, 1)
    at = info.find(struct.pack("<I", 0xFEEF04BD))
    fixed = struct.unpack_from("<IIIIII", info, at) if at >= 0 else None
    parts = [int(p) for p in version.split(".")] + [0] * 4
    ms, ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    table = strings(info)
    print(f"  version: {table}")
    if not fixed or fixed[2:] != (ms, ls, ms, ls):
        failures.append(f"{name}: the fixed file and product versions are not {version}.0")
    for key in ["FileVersion", "ProductVersion"]:
        if table[key] != version:
            failures.append(f"{name}: {key} is {table[key]!r}, not {version}")
    if table["OriginalFilename"] != name or table["ProductName"] != "qx_synch":
        failures.append(f"{name}: named {table['OriginalFilename']!r} of {table['ProductName']!r}")
    if not table["FileDescription"] or not (table["LegalCopyright"] or "").startswith("Copyright"):
        failures.append(f"{name}: no description or copyright")

    manifest = extract(program, 24, 1)
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as error:
        failures.append(f"{name}: the manifest is not XML: {error}")
        continue
    oses = [e.get("Id") for e in root.iter("{urn:schemas-microsoft-com:compatibility.v1}supportedOS")]
    awareness = [e.text for e in root.iter() if e.tag.endswith("}dpiAwareness")]
    level = [e.get("level") for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    identity = root.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
    print(f"  manifest: supportedOS {oses}, dpiAwareness {awareness}, level {level}, "
          f"version {identity.get('version') if identity is not None else None}")
    if oses != [windows10]:
        failures.append(f"{name}: supported systems {oses}, not Windows 10 and 11 alone")
    if not awareness or awareness[0].split(",")[0].strip() != "PerMonitorV2":
        failures.append(f"{name}: DPI awareness {awareness}, not PerMonitorV2 first")
    if level != ["asInvoker"]:
        failures.append(f"{name}: execution level {level}")
    if identity is None or identity.get("version") != ".".join(map(str, parts[:4])):
        failures.append(f"{name}: the manifest's assembly version is not {version}.0")

for f in failures:
    print("FAIL: " + f)
print(f"{len(programs) - len({f.split(':')[0] for f in failures})} passed, "
      f"{len({f.split(':')[0] for f in failures})} failed")
sys.exit(1 if failures else 0)
