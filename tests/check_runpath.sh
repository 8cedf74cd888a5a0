#!/usr/bin/env bash
# No program or library of the build tree searches a folder that depends on
# where it is started: every RPATH/RUNPATH entry is absolute or starts with
# $ORIGIN. An empty entry (as in "a::b" or a trailing ":") or a relative one
# is taken from the current directory.
# Usage: check_runpath.sh BUILD_DIR
set -uo pipefail
build=$1
status=0 elves=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elves=$((elves + 1))
  dynamic=$(readelf -d "$file" 2>/dev/null)
  while IFS= read -r line; do
    kind=$(sed -n 's/.*(\(RPATH\|RUNPATH\)).*/\1/p' <<<"$line")
    value=$(sed -n 's/.*\[\(.*\)\]$/\1/p' <<<"$line")
    echo "${file#"$build"/}: $kind [$value]"
    IFS=: read -r -a entries <<<"$value:"  # ends every entry, so a trailing empty one stays
    for entry in "${entries[@]}"; do
      case "$entry" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        '') echo "FAIL: ${file#"$build"/}: an empty entry (the current directory)"; status=1 ;;
        *) echo "FAIL: ${file#"$build"/}: relative entry \"$entry\""; status=1 ;;
      esac
    done
  done < <(grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic")
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
echo "$elves ELF files"
[ "$elves" -gt 0 ] || status=1
exit $status
