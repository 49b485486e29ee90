# shellcheck shell=bash
# Debian source packages, fetched through a source list of our own.

# The system's binary package sources as source entries, one line each, for
# a source list of our own (deb822 .sources files and one-line .list files).
qova_source_entries() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++)
            for (j = 1; j <= m; j++)
              printf "deb-src %s%s %s %s\n", (key != "" ? "[signed-by=" key "] " : ""), u[i], s[j], comps
        }
        types = uris = suites = comps = key = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "") }
      field == "types" { types = $0 } field == "uris" { uris = $0 } field == "suites" { suites = $0 }
      field == "components" { comps = $0 } field == "signed-by" { key = $0 } field == "enabled" { enabled = tolower($0) }
      END { flush() }
    ' "$file"
  done
}

# qova_fetch_source <source package> <folder>: unpacks the Debian source
# package into <folder>/<package>-<version> once (needs dpkg-dev), through a
# source list and apt state and cache folders of our own beside it, so the
# system's apt configuration is left as it is. Prints the unpacked folder.
qova_fetch_source() {
  local name=$1 dir=$2 apt=$2/apt found
  found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-[0-9]*" 2>/dev/null | head -n 1)
  if [ -z "$found" ]; then
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    qova_source_entries > "$apt/sources.list"
    local options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
                   -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
                   -o APT::Sandbox::User="$(id -un)" -o DPkg::Lock::Timeout=900)
    qova_log "fetching the source package $name"
    apt-get -qq "${options[@]}" update >&2
    (cd "$dir" && apt-get -qq "${options[@]}" source "$name" >&2)
    found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-[0-9]*" | head -n 1)
  fi
  [ -n "$found" ] && printf '%s\n' "$found"
}
