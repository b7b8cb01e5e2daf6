#!/bin/bash
# The README's install command for a desktop names every package that holds
# a library the program needs: those the program file names (readelf -d)
# and the database client library it loads when it starts, each traced to
# its package on this machine (dpkg -S). Names every library whose package
# is missing from the list, and fails then.
#   desktop-packages.sh PROGRAM README
set -euo pipefail
program=$1
readme=$2

# The words of the install command in the section for a desktop, from its
# "apt-get install" to the first line that does not go on with "\".
listed=$(awk '/^### Each desktop/ { section = 1 }
              section && /apt-get install/ { command = 1 }
              command { print; if ($0 !~ /\\$/) exit }' "$readme" |
  tr ' \\' '\n\n' | grep -vxE 'sudo|apt-get|install|' || true)
if [[ -z $listed ]]; then
  echo "FAIL: the README's section for a desktop has no apt-get install command"
  exit 1
fi

# Every Debian system has these: apt itself runs on them.
base='libc6 libgcc-s1 libstdc++6 zlib1g'

# The file the loader takes for library, as the program runs here.
resolved=$(ldd "$program")
loaded() {
  if [[ $1 == libfbclient.so.2 ]]; then
    ldconfig -p | sed -n "s/^\s*$1 (.*x86-64) => //p" | head -1
  else
    awk -v name="$1" '$1 == name && $3 ~ /^\// { print $3 }
                      $1 ~ "/" name "$" { print $1 }' <<<"$resolved" | head -1
  fi
}
# The packages that hold file (its folder may be known to dpkg under /usr).
owners() {
  local file=$1
  { dpkg -S "$file" || dpkg -S "/usr$file" || dpkg -S "${file#/usr}"; } 2>/dev/null |
    sed 's/: \/.*//; s/, /\n/g' | sed 's/:.*//' | sort -u
}

libraries=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
libraries+=$'\nlibfbclient.so.2'
missing=0
checked=0
while read -r library; do
  file=$(loaded "$library")
  owners=$([[ -n $file ]] && owners "$file" || true)
  if [[ -z $owners ]]; then
    echo "FAIL: no installed package holds $library, which the program needs"
    missing=$((missing + 1))
    continue
  fi
  for owner in $owners; do
    checked=$((checked + 1))
    if ! grep -qxF "$owner" <<<"$listed" && ! grep -qw -- "$owner" <<<"$base"; then
      echo "FAIL: $library is in package $owner, which the README's desktop list lacks"
      missing=$((missing + 1))
    fi
  done
done <<<"$libraries"

echo "desktop-packages: $checked libraries traced, $missing missing"
if [[ $missing -gt 0 ]]; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
