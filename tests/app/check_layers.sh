#!/usr/bin/env bash
# The include graph has three floors and no arrow back up: the portable code (app/, serial/,
# programs/, platform/common/) sees only the platform interface (platform/*.h, platform/pc/),
# never a build's platform (platform/vpc/, platform/dos/); app/ and serial/ know nothing of each
# other; the platforms know nothing of the receiver.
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

for portable in app serial programs platform/common platform/pc; do
  forbid "$portable" 'platform/(vpc|dos)/' "portable code sees the platform interface, not a build's platform"
done
forbid serial 'app/|programs/' "the serial layers know nothing of the receiver"
forbid app 'serial/|programs/' "the receiver reaches the port through its serial operations only"
forbid platform/common 'app/|serial/|programs/' "the platform knows nothing of the receiver"
forbid platform/pc 'app/|serial/|programs/|platform/' "the PC's facts stand alone"
forbid platform/vpc 'app/|serial/|programs/|platform/dos/' "the virtual PC knows nothing of the receiver"
forbid platform/dos 'app/|serial/|programs/|platform/vpc/' "the DOS platform knows nothing of the receiver"
exit $status
