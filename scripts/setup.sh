#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need on a fresh Debian 12 machine.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libmupdf-dev libmujs-dev libgumbo-dev libjbig2dec0-dev libopenjp2-7-dev libjpeg-dev
  zlib1g-dev libdeflate-dev libfreetype-dev libharfbuzz-dev
  nlohmann-json3-dev libcpp-httplib-dev libcli11-dev
  qpdf poppler-utils openssl python3 python3-pikepdf python3-fitz faketime binutils locales strace \
  time libopenjp2-tools
  libtesseract-dev tesseract-ocr tesseract-ocr-eng
  chromium nodejs
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's nodejs comes without npm; a nodejs that carries its own conflicts with Debian's npm.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Numbers must read the same under a locale with a decimal comma; the tests need one to show it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi

# The browser tests' packages (playwright-core, pdfjs-dist), exactly as the lockfile pins them; it
# never downloads a browser (the tests drive Debian's chromium), nor pdf.js's optional canvas for
# node (pdf.js draws in chromium there).
browser_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
stale=$(node -e "
  const lock = require('$browser_tests/package-lock.json');
  const stale = Object.keys(lock.packages[''].dependencies).filter((name) => {
    try {
      return require('$browser_tests/node_modules/' + name + '/package.json').version !==
        lock.packages['node_modules/' + name].version;
    } catch { return true; }
  });
  console.log(stale.join(' '));
")
if [ -n "$stale" ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$browser_tests" --omit=optional --no-audit \
    --no-fund
fi
