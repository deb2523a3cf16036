#!/bin/sh
# SPDX-License-Identifier: MIT
# Every public name of the headers has a man page: each QV_ name that
# src/headers/ defines (a function, a type, a macro) has man/NAME.3, a page
# of its own or a link to its family's page, which `man NAME` then finds;
# each name that QV.hpp declares in namespace qv is named in QV.hpp(3),
# the page of the C++ view. The include guards, the QV_detail_ and
# QV_DETAIL_ names, qv::detail and QV_EXPORT (the attribute of the ten
# declarations, which no caller writes) are not public. A name added to a
# header without a page fails here. The reading of the headers is first
# tried on a sample whose names are known.
#   usage: every_name.sh SOURCE_DIR
set -eu
source=$1
. "$source/tests/support/fail.sh"

# The public QV_ names that the headers given define, one a line.
c_names() {
	guards=$(sed -n 's/^#[[:space:]]*ifndef[[:space:]]\{1,\}\(QV_[A-Za-z0-9_]*\).*/\1/p' "$@")
	sed -n \
		-e 's/^#[[:space:]]*define[[:space:]]\{1,\}\(QV_[A-Za-z0-9_]*\).*/\1/p' \
		-e 's/^typedef[^(]*(\*\(QV_[A-Za-z0-9_]*\)).*/\1/p' \
		-e 's/^typedef struct \(QV_[A-Za-z0-9_]*\).*/\1/p' \
		-e 's/^} \(QV_[A-Za-z0-9_]*\);.*/\1/p' \
		-e 's/^[A-Za-z_][A-Za-z0-9_ *&]*[ *&]\(QV_[A-Za-z0-9_]*\)(.*/\1/p' \
		"$@" | grep -v '^QV_detail_\|^QV_DETAIL_\|^QV_EXPORT$' |
		{ grep -vxF "${guards:-QV_}" || true; } | sort -u
}

# The names that a C++ header declares at the top of namespace qv, outside
# qv::detail: what each line at the left margin declares, less templates'
# own lines.
cpp_names() {
	awk '
		/^namespace qv \{/ { inside = 1; next }
		/^namespace detail \{/ { detail++; next }
		/^}  \/\/ namespace detail/ { detail--; next }
		/^}  \/\/ namespace qv/ { inside = 0; next }
		!inside || detail || /^[ \t#\/}]/ || /^template/ || /^$/ { next }
		{
			line = $0
			sub(/[ \t]*([=({;]| :).*/, "", line)
			n = split(line, word, /[ \t*&]+/)
			if (n > 0 && word[n] ~ /^[A-Za-z_][A-Za-z0-9_]*$/) print word[n]
		}' "$1" | sort -u
}

# ---- The reading of the headers, on a sample ----
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/sample.h" <<'EOF'
#ifndef QV_SAMPLE_H
#define QV_SAMPLE_H
#define QV_LIMIT 3
#define QV_DETAIL_HIDDEN 1
#define QV_EXPORT
typedef int32_t (*QV_hook_function)(void *element);
typedef struct QV_pair {
  void *QV_first;
} QV_pair;
typedef struct {
  int n;
} QV_counted;
QV_EXPORT void *QV_first_of(void *operand);
static inline size_t QV_count(const void *operand,
                              int flags) {
  return QV_detail_count(operand);  // QV_not_defined(here)
}
static inline QV_operand *QV_detail_count(const void *operand) {
#define QV_LOOP(e, h) for (e = h; e; e = QV_next_of(e))
#endif
EOF
cat >"$work/sample.hpp" <<'EOF'
#define QV_SAMPLE(Type) static_assert(true)
namespace qv {
namespace detail {
template <typename T>
void hidden(T *e) {}
}  // namespace detail
template <typename T>
struct declared : std::false_type {};
template <typename T>
inline constexpr bool is_it_v = true;
template <typename T, bool Forward>
class walker {
 public:
  walker &operator++() { return *this; }
};
template <typename T>
using forward = walker<T, true>;
enum class mark { on, off };
template <typename T>
std::size_t count(const T *handle) {
  return detail::hidden(handle);
}
}  // namespace qv
EOF
c_expected='QV_LIMIT QV_LOOP QV_SAMPLE QV_count QV_counted QV_first_of QV_hook_function QV_pair'
cpp_expected='count declared forward is_it_v mark walker'
c_read=$(c_names "$work/sample.h" "$work/sample.hpp" | tr '\n' ' ')
cpp_read=$(cpp_names "$work/sample.hpp" | tr '\n' ' ')
[ "$c_read" = "$c_expected " ] ||
	fail "every_name.sh reads the sample's QV_ names as: $c_read" "  not as: $c_expected"
[ "$cpp_read" = "$cpp_expected " ] ||
	fail "every_name.sh reads the sample's qv names as: $cpp_read" "  not as: $cpp_expected"
[ $status -eq 0 ] || exit 1

# ---- The headers ----
names=$(c_names "$source"/src/headers/*.h "$source"/src/headers/*.hpp)
for name in $names; do
	[ -f "$source/man/$name.3" ] ||
		fail "$name, of src/headers/, has no man page: add man/$name.3, a page or a link to its family's page (.so man3/FAMILY.3), and name it in that page's NAME section"
done
for name in $(cpp_names "$source/src/headers/QV.hpp"); do
	grep -qw -- "$name" "$source/man/QV.hpp.3" ||
		fail "qv::$name, of QV.hpp, is not named in man/QV.hpp.3"
done
[ $status -ne 0 ] || echo "every public name of the headers has a man page"
exit $status
