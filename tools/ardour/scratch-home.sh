# Sourced by the Ardour scripts: a scratch HOME and XDG folders under a work folder, with
# one of the Linux modules copied into a plug-in folder there that Ardour knows from its
# first start and that Ardour's scanner has scanned.
#   ardour_scratch_home vst3|vst2 MODULE WORKDIR [OPTIONS_XML [EXTRA_XML]]
# Empties WORKDIR first. OPTIONS_XML goes into the configuration's Config section beside
# the plug-in path, EXTRA_XML after it. Sets work (absolute), config (Ardour's folder
# there), type (VST3 or LXVST) and plugin (the copied module); returns 1 with a message
# when the scanner does not take the module, 2 for an unknown kind.
ardour_scratch_home() {
  local kind=$1 module options=${4:-} extra=${5:-} scanner option stamp
  module=$(realpath "$2")
  work=$3
  case $kind in
    vst3) type=VST3 scanner=ardour-vst3-scanner option=plugin-path-vst3 ;;
    vst2) type=LXVST scanner=ardour-vst-scanner option=plugin-path-lxvst ;;
    *) echo "unknown plug-in kind $kind"; return 2 ;;
  esac
  rm -rf "$work"
  mkdir -p "$work"
  work=$(realpath "$work")
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
    XDG_STATE_HOME=$work/state
  config=$XDG_CONFIG_HOME/ardour7
  mkdir -p "$HOME" "$config" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$work/plugins"

  # Ardour keeps a scanned module only while its cache is not older than the module, and
  # stores the module's time in whole seconds: a module with a fraction of a second in its
  # time stamp would never be found.
  cp -r "$module" "$work/plugins/"
  plugin=$work/plugins/$(basename "$module")
  stamp=$(($(date +%s) - 2))
  find "$work/plugins" -exec touch -h -d "@$stamp" {} +
  # The plug-in folder is known from the first start on, so that the first start's plug-in
  # discovery takes the scanner's cache.
  cat > "$config/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="$option" value="$work/plugins"/>
$options
  </Config>
$extra
</Ardour>
XML
  if ! LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/$scanner -q -f "$plugin" > "$work/scan.log" 2>&1; then
    echo "Ardour's scanner did not take $(basename "$module"):"
    cat "$work/scan.log"
    return 1
  fi
}
