# Sourced by the installer checks: which zmkapi.dll $folder holds, told by
# its bytes against the checks' own DLLs ($makerlike, $standin, $lacking).
dll_in_folder() {  # maker, stand-in, lacking, other or none
  local f=$folder/zmkapi.dll
  if [ ! -e "$f" ]; then echo none
  elif cmp -s "$f" "$makerlike"; then echo maker
  elif cmp -s "$f" "$standin"; then echo stand-in
  elif cmp -s "$f" "$lacking"; then echo lacking
  else echo other; fi
}
