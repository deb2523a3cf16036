# SPDX-License-Identifier: MIT
# Sourced by the boundary checks: export_names MAP prints, sorted, the names
# the linker version script MAP exports, so that the checks read the one
# list the library is linked with instead of keeping copies of it.
export_names() {
	sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p' "$1" | sort
}
