# Sourced by the scripts that run the embedded database engine: gives the
# engine the program's own lock folder (app/EngineLockFolder.h), private to
# the user, unless FIREBIRD_LOCK names one already. The package's
# /tmp/firebird belongs to the firebird user and group, so a normal user's
# engine cannot work there.
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
    FIREBIRD_LOCK=$XDG_RUNTIME_DIR/orvek-firebird
  elif [ -n "${TMPDIR:-}" ] && [ -d "$TMPDIR" ]; then
    FIREBIRD_LOCK=$TMPDIR/orvek-firebird-$(id -u)
  else
    FIREBIRD_LOCK=/tmp/orvek-firebird-$(id -u)
  fi
  mkdir -p -m 700 "$FIREBIRD_LOCK"
  if [ -L "$FIREBIRD_LOCK" ] || [ ! -O "$FIREBIRD_LOCK" ]; then
    echo "$FIREBIRD_LOCK is not a folder of this user's own; set FIREBIRD_LOCK to one" >&2
    exit 1
  fi
  export FIREBIRD_LOCK
fi
