#!/usr/bin/env python3
"""Builds the Debian package and, for a release, the signed portable edition and the manifests.

  release.py package   dist/quillet_<version>_amd64.deb from out/quillet (the packaged build, which
                       leaves updating to the package manager)
  release.py release   the package, plus in dist/downloads/: the portable edition archive for
                       linux-x86_64 (out/quillet-portable, which updates itself) with its minisign
                       signature, the desktop release manifest desktop-latest.json and the web
                       release manifest latest.json

The secret key for signing is the file named by QUILLET_MINISIGN_KEY; its password comes from
QUILLET_MINISIGN_PASSWORD (a key made with `minisign -G -W` has none). The key must be the pair of
the updater key in config/settings.json, or the portable edition could never verify an update.
"""
import base64
import datetime
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DIST = ROOT / "dist"
HERE = Path(__file__).resolve().parent
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
TARGET = "linux-x86_64"
DESCRIPTION = "クイレット — ポケモンカードゲーム イベント運営ツール"


def fail(message):
    sys.exit(f"release: {message}")


def run(*command, **options):
    return subprocess.run(command, check=True, **options)


def settings():
    return json.loads((ROOT / "config" / "settings.json").read_text(encoding="utf-8"))


def release_time():
    # Reproducible when SOURCE_DATE_EPOCH is set.
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    moment = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch else datetime.datetime.now(datetime.timezone.utc)
    return moment.replace(microsecond=0)


def fill(template, values):
    text = (HERE / template).read_text(encoding="utf-8")
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    return text


def stripped_copy(program, into, debug_file):
    """The program without debug info; the debug info goes to its own file beside the package."""
    run("objcopy", "--only-keep-debug", str(program), str(debug_file))
    run("objcopy", "--strip-debug", "--strip-unneeded", f"--add-gnu-debuglink={debug_file}", str(program), str(into))
    into.chmod(0o755)


def library_dependencies(program):
    """The Depends line dpkg-shlibdeps computes from the program's libraries."""
    with tempfile.TemporaryDirectory() as work:
        (Path(work) / "debian").mkdir()
        (Path(work) / "debian" / "control").write_text("Source: quillet\n\nPackage: quillet\nArchitecture: amd64\n")
        out = run("dpkg-shlibdeps", "-O", "-e", str(program), cwd=work, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("shlibs:Depends="):
            return line.split("=", 1)[1]
    fail("dpkg-shlibdeps found no libraries")


def render_icons(share):
    svg = ROOT / "static" / "icons" / "quillet-mark.svg"
    hicolor = share / "icons" / "hicolor"
    for size in ICON_SIZES:
        folder = hicolor / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True)
        run("rsvg-convert", "-w", str(size), "-h", str(size), str(svg), "-o", str(folder / "quillet.png"))
    (hicolor / "scalable" / "apps").mkdir(parents=True)
    shutil.copyfile(svg, hicolor / "scalable" / "apps" / "quillet.svg")


def package():
    s = settings()
    version = s["version"]
    program = ROOT / "out" / "quillet"
    if not program.exists():
        fail("out/quillet is missing: run `make native` first")
    DIST.mkdir(exist_ok=True)
    deb = DIST / f"quillet_{version}_amd64.deb"
    with tempfile.TemporaryDirectory() as work:
        root = Path(work) / "root"
        (root / "usr" / "bin").mkdir(parents=True)
        (root / "DEBIAN").mkdir()
        stripped_copy(program, root / "usr" / "bin" / "quillet", DIST / f"quillet_{version}_amd64.debug")
        share = root / "usr" / "share"
        (share / "applications").mkdir(parents=True)
        (share / "applications" / "quillet.desktop").write_text(fill("quillet.desktop.in", {"DESCRIPTION": DESCRIPTION}), encoding="utf-8")
        (share / "metainfo").mkdir()
        site = s["productSiteOrigin"]
        host = site.split("://", 1)[1]
        values = {
            "IDENTIFIER": s["identifier"],
            "MAKER": s["maker"],
            "SITE": site,
            "VERSION": version,
            "DATE": release_time().date().isoformat(),
        }
        (share / "metainfo" / f"{s['identifier']}.metainfo.xml").write_text(fill("metainfo.xml.in", values), encoding="utf-8")
        render_icons(share)
        (share / "doc" / "quillet").mkdir(parents=True)
        (share / "doc" / "quillet" / "copyright").write_text(
            f"Quillet {version}\nCopyright {s['maker']}. All rights reserved.\n{site}\n", encoding="utf-8")
        installed_kib = sum(f.stat().st_size for f in root.rglob("*") if f.is_file()) // 1024
        control = (
            f"Package: quillet\n"
            f"Version: {version}\n"
            f"Architecture: amd64\n"
            f"Maintainer: {s['maker']} <quillet@{'.'.join(host.split('.')[1:])}>\n"
            f"Installed-Size: {installed_kib}\n"
            f"Depends: {library_dependencies(root / 'usr' / 'bin' / 'quillet')}\n"
            f"Section: utils\n"
            f"Priority: optional\n"
            f"Homepage: {site}\n"
            f"Description: {DESCRIPTION}\n"
            f" Round timer with notifications, staff break schedule, match log, ruling log,\n"
            f" card and rules search and pairings access for Pokémon Card Game event staff.\n"
        )
        (root / "DEBIAN" / "control").write_text(control, encoding="utf-8")
        for path in root.rglob("*"):
            path.chmod(0o755 if path.is_dir() or path.parent.name == "bin" else 0o644)
        run("dpkg-deb", "--root-owner-group", "-Zgzip", "--build", str(root), str(deb), stdout=subprocess.DEVNULL)
    print(deb.relative_to(ROOT))
    return deb


def file_entry(path, url):
    data = path.read_bytes()
    return {"name": path.name, "url": url, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}


def sign(archive, version):
    key = os.environ.get("QUILLET_MINISIGN_KEY")
    if not key or not Path(key).is_file():
        fail("QUILLET_MINISIGN_KEY must name the minisign secret key file")
    signature = archive.with_name(archive.name + ".minisig")
    password = os.environ.get("QUILLET_MINISIGN_PASSWORD", "")
    run("minisign", "-S", "-s", key, "-m", str(archive), "-x", str(signature),
        "-t", f"quillet {version} {TARGET} {archive.name}", input=(password + "\n").encode(), stdout=subprocess.DEVNULL)
    # The portable edition verifies with the configured key: a release signed with another is useless.
    public_file = base64.b64decode(settings()["updaterPubkey"]).decode()
    public_key = public_file.strip().splitlines()[-1]
    checked = subprocess.run(["minisign", "-V", "-q", "-P", public_key, "-m", str(archive), "-x", str(signature)],
                             capture_output=True, text=True)
    if checked.returncode != 0:
        fail("the signing key is not the pair of updaterPubkey in config/settings.json (see README: release keys)")
    return signature


def portable_archive(version, downloads):
    program = ROOT / "out" / "quillet-portable"
    if not program.exists():
        fail("out/quillet-portable is missing: build it with `make release`")
    archive = downloads / f"quillet_{version}_{TARGET}.tar.gz"
    with tempfile.TemporaryDirectory() as work:
        staged = Path(work) / "quillet"
        stripped_copy(program, staged, DIST / f"quillet_{version}_{TARGET}.debug")
        mtime = int(release_time().timestamp())

        def normalised(info):
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.mtime = mtime
            return info

        with tarfile.open(archive, "w:gz", format=tarfile.USTAR_FORMAT) as tar:
            tar.add(staged, arcname="quillet", filter=normalised)
    return archive


def release():
    s = settings()
    version = s["version"]
    deb = package()
    downloads = DIST / "downloads"
    if downloads.exists():
        shutil.rmtree(downloads)
    downloads.mkdir(parents=True)
    archive = portable_archive(version, downloads)
    signature = sign(archive, version)
    shutil.copyfile(deb, downloads / deb.name)
    base = s["productSiteOrigin"].rstrip("/") + "/downloads/"
    published = release_time().isoformat().replace("+00:00", "Z")
    desktop = {
        "version": version,
        "notes": os.environ.get("QUILLET_RELEASE_NOTES", ""),
        "pub_date": published,
        "platforms": {
            TARGET: {
                "url": base + archive.name,
                "signature": base64.b64encode(signature.read_bytes()).decode(),
            }
        },
    }
    # The endpoint the updater asks is a setting; its file name is the one published here.
    endpoint_name = s["updaterEndpoint"].rsplit("/", 1)[1]
    (downloads / endpoint_name).write_text(json.dumps(desktop, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    web = {
        "version": version,
        "tag": f"v{version}",
        "publishedAt": published,
        "files": {
            "linux": file_entry(downloads / deb.name, base + deb.name),
            TARGET: file_entry(archive, base + archive.name),
        },
    }
    (downloads / "latest.json").write_text(json.dumps(web, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    for written in sorted(downloads.iterdir()):
        print(written.relative_to(ROOT))


if __name__ == "__main__":
    commands = {"package": package, "release": release}
    if len(sys.argv) != 2 or sys.argv[1] not in commands:
        fail("usage: release.py package|release")
    commands[sys.argv[1]]()
