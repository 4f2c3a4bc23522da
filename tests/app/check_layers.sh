#!/usr/bin/env bash
# The include graph has floors and no arrow back up. The portable code (app/, serial/, programs/,
# platform/common/) sees only the platform interface (platform/*.h, platform/pc/), never a build's
# platform (platform/vpc/, platform/dos/); app/ and serial/ know nothing of each other; the
# platforms know nothing of the receiver. On the host, each folder sees the floors below it only:
# files/ and the PC's facts; image/; demod/; the cable contract and machine time (cable/); the
# machine, and the devices (each kind on what the kinds share); the cabling; the terminal (its
# shared parts, its picture views) and the printer; the platform interface's functions; the tools,
# which use the libraries and never each other's folders.
# Usage: check_layers.sh REPOSITORY_ROOT
set -uo pipefail
root=${1:?repository root}
cd "$root" || exit 2
status=0

# Every `#include "X"` under FOLDER that names a path matching PATTERN is a fault.
forbid() {
  local folder=$1 pattern=$2 why=$3
  local found
  found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "$folder" \
            --include='*.cpp' --include='*.h' --include='*.S' 2>/dev/null)
  if [ -n "$found" ]; then
    printf '%s\n' "$found" >&2
    echo "  ^ $why" >&2
    status=1
  fi
}

# Every `#include "X"` in FOLDER's own files (not its subfolders') that names a path not matching
# ALLOWED is a fault.
only() {
  local folder=$1 allowed=$2 why=$3
  local found
  found=$(find "$folder" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) -print0 |
            xargs -0 -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
            grep -vE "#[[:space:]]*include[[:space:]]*\"($allowed)")
  if [ -n "$found" ]; then
    printf '%s\n' "$found" >&2
    echo "  ^ $why" >&2
    status=1
  fi
}

for portable in app serial programs platform/common platform/pc; do
  forbid "$portable" 'platform/(vpc|dos)/' "portable code sees the platform interface, not a build's platform"
done
forbid serial 'app/|programs/' "the serial layers know nothing of the receiver"
forbid app 'serial/|programs/' "the receiver reaches the port through its serial operations only"
forbid platform/common 'app/|serial/|programs/' "the platform knows nothing of the receiver"
forbid platform/pc 'app/|serial/|programs/|platform/' "the PC's facts stand alone"
forbid platform/vpc 'app/|serial/|programs/|platform/dos/' "the virtual PC knows nothing of the receiver"
forbid platform/dos 'app/|serial/|programs/|platform/vpc/' "the DOS platform knows nothing of the receiver"
vpc=platform/vpc
devices=$vpc/devices
pc='platform/pc/'
only files 'files/' "file replacement stands alone"
only image "image/|files/|$pc" "images know nothing of the virtual PC, the demodulator or the tools"
only demod "demod/|image/|$pc" "the demodulator knows nothing of the virtual PC or the tools"
only $vpc/cable "$vpc/cable/|$pc" "the cable contract and machine time are the floor the machine and the devices share"
only $vpc/machine "$vpc/(machine|cable)/|$pc" "the machine knows the cable contract, not the devices that plug into it"
only $devices "$devices/[a-z_]+\.h|$vpc/cable/" "what the devices share knows no kind of device"
only $devices/tty "$devices/(tty/|[a-z_]+\.h)|$vpc/cable/" "a kind of device knows what the kinds share, no other kind"
only $devices/network "$devices/(network/|[a-z_]+\.h)|$vpc/cable/" "a kind of device knows what the kinds share, no other kind"
only $devices/demo "$devices/(demo/|[a-z_]+\.h)|$vpc/cable/|image/|$pc" "a kind of device knows what the kinds share, no other kind"
only $devices/demod "$devices/(demod/|[a-z_]+\.h)|$vpc/cable/|demod/|$pc" "a kind of device knows what the kinds share, no other kind"
only $vpc/cabling "$vpc/(cabling|machine|devices|cable)/|$vpc/(settings|module_loader)\.h" "the cabling plugs devices into the machine"
only $vpc/terminal/shared "$vpc/terminal/shared/" "the terminal's shared parts know no part of it"
only $vpc/terminal/picture "$vpc/terminal/(picture|shared)/|$vpc/(settings|module_loader)\.h|image/|$pc" \
  "the picture views know the terminal's shared parts only"
only $vpc/terminal "$vpc/terminal/|$vpc/(machine|cable)/|$vpc/settings\.h|$pc" \
  "the terminal knows the machine, not the cabling, the printer or the platform and its common code"
only $vpc/printer "$vpc/(printer|machine|cable)/|$vpc/(settings|module_loader)\.h|image/|$pc" \
  "the printer knows the machine, not the terminal, the cabling or the platform and its common code"
only $vpc "$vpc/[a-z_]+\.h" "settings and the module loader stand alone"
for tool in tools/*/; do
  tool=${tool%/}
  only "$tool" "$tool/|tools/[a-z_]+\.h|image/|demod/|files/|$vpc/(cable|devices|cabling)/|$pc" \
    "a tool uses the libraries, never another tool's folder"
done
only tools "tools/[a-z_]+\.h" "what the tools share knows no tool"

exit $status
