# Sourced by the scripts that fetch Debian source packages. private_apt DIR sets up an
# apt configuration of their own under DIR (lists, cache, and the source entries that the
# caller writes into DIR/parts), so that the system's apt set-up stays untouched, and
# sets the array apt_opts that apt-get and apt-cache take to use it.
# Sets no shell options of its own: it runs under its caller's, set -euo pipefail included.
private_apt() {
  local dir=$1
  mkdir -p "$dir/lists/partial" "$dir/parts" "$dir/cache/archives/partial"
  apt_opts=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/parts"
            -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o DPkg::Lock::Timeout=600
            -o APT::Sandbox::User=root)
}
