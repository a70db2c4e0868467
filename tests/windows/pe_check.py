"""What Windows reads from the built modules and programs before running any of their code.

   pe_check.py VERSION MAKER PRODUCT FILE...

For each PE file: the manifest that asks for Common Controls 6 (resource 2 in a module, which the
loader activates while it binds the module's imports; resource 1 in a program, its process
default), since the Common Controls functions the file imports may exist only in version 6; and a
complete version resource (both numeric versions, Windows NT, module or program, and the strings
Explorer's Details tab shows) that names this version and maker. Prints what it found for each
file; exit status 1 when any file lacks something.
"""
import os
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = 24
VOS_NT_WINDOWS32 = 0x40004
VFT_APP = 1
VFT_DLL = 2
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "amd64",
    "publicKeyToken": "6595b64144ccf1df",
}
STRINGS = ("CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
           "OriginalFilename", "ProductName", "ProductVersion")


def manifests(pe: pefile.PE) -> dict:
    """Resource id -> manifest bytes."""
    found = {}
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id != RT_MANIFEST:
            continue
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = language.data.struct
                found[entry.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


def asks_for_common_controls_6(manifest: bytes) -> bool:
    root = ElementTree.fromstring(manifest)
    for identity in root.iter(ASSEMBLY + "assemblyIdentity"):
        if all(identity.get(key, "").lower() == value.lower() for key, value in COMMON_CONTROLS.items()):
            return True
    return False


def comctl32_imports(pe: pefile.PE) -> list:
    names = []
    for dll in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        if dll.dll.decode().lower() == "comctl32.dll":
            names += [(i.name or b"#%d" % i.ordinal).decode() for i in dll.imports]
    return names


def version_strings(pe: pefile.PE) -> dict:
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def check(path: str, version: str, maker: str, product: str) -> list:
    problems = []
    pe = pefile.PE(path)
    is_module = pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"] != 0
    kind = "module" if is_module else "program"
    wanted_id = 2 if is_module else 1
    name = os.path.basename(path)

    imports = comctl32_imports(pe)
    print(f"{name} ({kind}): imports from COMCTL32.dll: {', '.join(imports) or 'nothing'}")
    found = manifests(pe)
    print(f"  RT_MANIFEST resources: {sorted(found) or 'none'}")
    if wanted_id not in found:
        problems.append(f"no manifest as resource {wanted_id}")
    elif not asks_for_common_controls_6(found[wanted_id]):
        problems.append(f"the manifest in resource {wanted_id} does not ask for Common Controls 6.0.0.0 (amd64)")
    extra = sorted(set(found) - {wanted_id})
    if extra:
        problems.append(f"more manifests than resource {wanted_id}: {extra}")

    numeric = [int(part) for part in version.split(".")] + [0]
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        problems.append("no version resource")
    else:
        def four(ms, ls):
            return [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]

        file_version = four(fixed.FileVersionMS, fixed.FileVersionLS)
        product_version = four(fixed.ProductVersionMS, fixed.ProductVersionLS)
        print(f"  FILEVERSION {file_version} PRODUCTVERSION {product_version} "
              f"FILEOS {fixed.FileOS:#x} FILETYPE {fixed.FileType}")
        for label, value in (("FILEVERSION", file_version), ("PRODUCTVERSION", product_version)):
            if value != numeric[:4]:
                problems.append(f"{label} is {value}, not {numeric[:4]}")
        if fixed.FileOS != VOS_NT_WINDOWS32:
            problems.append(f"FILEOS is {fixed.FileOS:#x}, not VOS_NT_WINDOWS32")
        wanted_type = VFT_DLL if is_module else VFT_APP
        if fixed.FileType != wanted_type:
            problems.append(f"FILETYPE is {fixed.FileType}, not {'VFT_DLL' if is_module else 'VFT_APP'}")

    strings = version_strings(pe)
    for key in STRINGS:
        print(f"  {key}: {strings.get(key, '(missing)')}")
        if not strings.get(key):
            problems.append(f"no {key}")
    expected = {"CompanyName": maker, "FileVersion": version, "ProductVersion": version,
                "ProductName": product, "OriginalFilename": name}
    for key, value in expected.items():
        if strings.get(key) and strings[key] != value:
            problems.append(f"{key} is '{strings[key]}', not '{value}'")
    return problems


def main() -> int:
    version, maker, product, *paths = sys.argv[1:]
    failed = False
    for path in paths:
        if not os.path.isfile(path):
            print(f"{path}: missing", file=sys.stderr)
            failed = True
            continue
        for problem in check(path, version, maker, product):
            print(f"{os.path.basename(path)}: {problem}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
