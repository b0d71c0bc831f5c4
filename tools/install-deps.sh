#!/usr/bin/env bash
# Installs the Debian 12 packages VeskWin needs to build and test. libclang-rt-14-dev holds
# libFuzzer and the sanitizer runtimes for clang, which clang only recommends. Qt 6 builds the
# desktop program (its translations give Qt's own buttons their Japanese texts); Xvfb runs it
# without a screen, and the IPA Gothic font shows its Japanese texts (a desktop usually has a
# larger CJK font already). dpkg-dev and desktop-file-utils build and check the Debian package.
# p7zip-full holds the 7-Zip library of the second archive backend.
set -euo pipefail
sudo=""
if [ "$(id -u)" != 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends \
    g++ make cmake pkg-config clang libclang-rt-14-dev \
    libgtest-dev libbenchmark-dev \
    libglib2.0-dev \
    libarchive-dev liblzma-dev p7zip-full \
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev xvfb xauth \
    fonts-ipafont-gothic dpkg-dev desktop-file-utils \
    python3
