#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The notices of the third-party code compiled into the Qt DLLs the zip
# ships, from the attribution files (qt_attribution.json) of the Qt source.
# A component counts when a file of it went into one of the shipped targets:
# a source or header in ninja's recorded dependencies, or a file built in as a
# resource. Where an entry names its files, those decide; otherwise its folder.
# Writes each notice as <Id>.txt into the folder given and prints the list.
#   qt-notices.py SOURCE BUILD TARGET-REGEX OUT-FOLDER
import json
import os
import re
import subprocess
import sys

source, build, targets, out_folder = sys.argv[1:5]
source = os.path.realpath(source)
target_object = re.compile(r"CMakeFiles/(" + targets + r")\.dir/")

used = set()
resource_sources = set()
deps = subprocess.run(["ninja", "-t", "deps"], cwd=build, check=True, capture_output=True, text=True).stdout
keep = False
for line in deps.splitlines():
    if line and not line.startswith(" "):
        object_path = line.split(":", 1)[0]
        keep = bool(target_object.search(object_path))
        if keep and "/.rcc/" in object_path:
            # src/gui/CMakeFiles/Gui.dir/.rcc/qrc_x.cpp.obj is built from src/gui/.rcc/qrc_x.cpp.
            resource_sources.add(re.sub(r"CMakeFiles/[^/]+\.dir/", "", object_path)[: -len(".obj")])
    elif keep and line.strip():
        used.add(os.path.realpath(os.path.join(build, line.strip())))

# The inputs of the resource compiler for those resources.
with open(os.path.join(build, "build.ninja"), encoding="utf-8") as f:
    for line in f:
        if not line.startswith("build "):
            continue
        outputs, _, rest = line[len("build "):].partition(": CUSTOM_COMMAND ")
        if not rest or not any(output in resource_sources for output in outputs.split()):
            continue
        for item in rest.split("|")[0].split():
            used.add(os.path.realpath(item))

def counts(folder, entry):
    files = [name for name in str(entry.get("Files", "")).split() if os.path.exists(os.path.join(folder, name))]
    if files:
        paths = [os.path.join(folder, name) for name in files]
        return any(p in used or any(u.startswith(p + os.sep) for u in used) for p in paths)
    return any(u.startswith(folder + os.sep) for u in used)

listed = []
for root, _, names in sorted(os.walk(os.path.join(source, "src"))):
    if "qt_attribution.json" not in names:
        continue
    with open(os.path.join(root, "qt_attribution.json"), encoding="utf-8") as f:
        entries = json.load(f, strict=False)
    for entry in entries if isinstance(entries, list) else [entries]:
        if not counts(root, entry):
            continue
        ident = entry.get("Id") or entry["Name"].lower().replace(" ", "-")
        name = f"{entry.get('Name', ident)} {entry.get('Version', '')}".strip()
        licence = entry.get("License", "")
        files = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
        lines = [name, f"Licence: {licence}", f"In Qt: {os.path.relpath(root, source)}", ""]
        if entry.get("Copyright"):
            lines += [entry["Copyright"].strip(), ""]
        for licence_file in files:
            with open(os.path.join(root, licence_file), encoding="utf-8", errors="replace") as lf:
                lines += [lf.read().rstrip(), ""]
        with open(os.path.join(out_folder, ident + ".txt"), "w", encoding="utf-8", newline="\r\n") as out:
            out.write("\n".join(lines) + "\n")
        listed.append(f"{name} ({licence}): components/{ident}.txt")

for line in sorted(set(listed), key=str.lower):
    print(line)
