#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# is not there yet. Safe to run again: it does nothing when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  qt6-translations-l10n   # Qt's own buttons and dialogs in Spanish (and the other languages)
  shared-mime-info        # the file types the file dialog names, with their Spanish comments
  zlib1g-dev libjpeg-dev libcurl4-openssl-dev libzip-dev
  libgtest-dev
  fonts-dejavu-core
  fonts-liberation2   # Liberation Sans: the metrics of Arial, which the timetable layouts are drawn for
  python3 python3-dbf
  libdbd-xbase-perl   # Perl's XBase: the tests read the index files written for other programs
  python3-pyftpdlib python3-aiosmtpd python3-openssl openssl   # the loopback FTP (with AUTH TLS), SMTP and HTTPS servers of the network tests
  xvfb openbox x11-utils   # the window tests' own X server, window manager and xprop (scripts/xserver_run.sh)
  libxcb1-dev         # the window tests send clicks and keys through the X server
  libxcb-xtest0-dev   # ... and turn the wheel with its XTEST extension
  poppler-utils       # pdftotext and pdfinfo: the tests read the PDFs the reports write
  acl                 # setfacl and getfacl: the department exchange test of a shared folder
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
