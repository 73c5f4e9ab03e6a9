#!/usr/bin/env bash
# Sets up, builds zhost and the libraries it registers (no test, no benchmark), registers them and
# shows a few members of each class through zhost. The setup's and the build's output go to a log
# file (its path is printed when they fail); on the way each step is named and the build shows its
# percentage on one line; what is shown at the end are the results, as small tables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
mkdir -p "$build"
log="$build/run-host.log"
: >"$log"
# Texts are measured in characters, not bytes (French names, accented results).
if locale -a 2>/dev/null | grep -qix 'c.utf-\?8'; then export LC_ALL=C.UTF-8; fi

failed() {  # failed WHAT
  [ -t 1 ] && echo
  echo "run-host: $1 failed; the whole output is in $log. Its last lines:" >&2
  tail -n 15 "$log" >&2
  exit 1
}
# Keeps the build's output in the log and shows how far it is: the percentage on one line that
# is rewritten in a terminal, a line at every tenth elsewhere.
show_progress() {
  local line percent shown=-1 highest=-1
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      percent=$((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    else
      continue
    fi
    # Targets built side by side each report their own figure: the line never goes back.
    [ "$percent" -gt "$highest" ] || continue
    highest=$percent
    if [ -t 1 ]; then
      printf '\r      %3d%%' "$percent"
    elif [ $((percent / 10)) -gt "$shown" ]; then
      shown=$((percent / 10))
      echo "      $percent%"
    fi
  done
  [ -t 1 ] && printf '\r      done\n'
  return 0
}

started=$SECONDS
echo "Output of the setup and the build: $log"
echo "[1/2] Installing the Debian packages that are missing (a few minutes the first time) ..."
"$root/scripts/setup.sh" host >>"$log" 2>&1 || failed "the setup"
echo "[2/2] Configuring and building zhost and the libraries in $build ..."
# Configured without the tests and benchmarks, which need GoogleTest and Google Benchmark.
if ! BUILD_TARGETS=zhost_and_libraries "$root/scripts/build.sh" -DBUILD_TESTING=OFF 2>&1 | show_progress; then
  failed "the build"
fi
echo "Set up and built in $((SECONDS - started)) s."
zhost="$build/bin/zhost"
echo "zhost is $zhost"

if ! registered=$("$zhost" register 2>&1); then
  echo "run-host: zhost register failed:" >&2
  echo "$registered" >&2
  exit 1
fi
echo "$registered" | grep '^registry: ' || true

# row "WIDTH..." FIELD...: one line of a table, each field but the last padded to its width in
# characters (printf pads by bytes, which would shift every row holding an accented letter).
row() {
  local widths=($1) line="" field i=0
  shift
  for field in "$@"; do
    if [ $i -lt ${#widths[@]} ]; then
      line+="$field "
      while [ $((${#field} + 1)) -le "${widths[i]}" ]; do line+=" "; field+=" "; done
    else
      line+="$field"
    fi
    i=$((i + 1))
  done
  printf '%s\n' "$line"
}

echo
row 32 "REGISTERED CLASS" "LIBRARY"
"$zhost" classes | while IFS=$'\t' read -r progid _ library; do
  row 32 "$progid" "$(basename "$library")"
done
has() { "$zhost" classes | cut -f1 | grep -qx "$1"; }

echo
row "30 20 42" "CLASS" "MEMBER" "OPTIONS" "RESULT"
show() {  # show PROGID MEMBER [zhost call arguments and options]
  local result
  if result=$("$zhost" call "$@" 2>&1); then :; else result="(failed) $result"; fi
  [ ${#result} -le 72 ] || result="${result:0:69}..."
  row "30 20 42" "$1" "$2" "${*:3}" "$result"
}
if has ZelmarLocalizer.Varnel3x; then
  for lang in 1 2; do
    show ZelmarLocalizer.Varnel3x GetDllLanguageName $lang
    show ZelmarLocalizer.Varnel3x FT_OPENDOC --set Language=$lang
    show ZelmarLocalizer.Varnel3x ID_MNU_FILE --set Language=$lang
    show ZelmarLocalizer.Varnel3x LOCAL_DATE --set Language=$lang
  done
  show ZelmarLocalizer.Varnel3x VarnelVersion
fi
if has ZelmarHtmlCtls.EditActions; then
  for lang in 1 2; do
    for cmd in 1 7 133; do
      show ZelmarHtmlCtls.EditActions GetCmdString --set Language=$lang --do SetCommandValue=$cmd
    done
  done
fi
for cls in ZelmarVeskFTP.SingleClient ZelmarVeskFTP.SiteManager ZelmarCdf.ActiveChannel ZelmarFiles.Converter; do
  if has $cls; then
    show $cls FontName
    for lang in 1 2; do show $cls Language --set Language=$lang; done
  fi
done
if has ZelmarVeskFTP.SingleClient; then
  show ZelmarVeskFTP.SingleClient FTPRoot --set FTPRoot=ftp://files.example/
fi
if has ZelmarServices.CommonServices; then
  show ZelmarServices.CommonServices QuoteValue 'Tom & "Jerry"'
fi

if has ZelmarFiles.Converter; then
  demo=$(mktemp -d)
  trap 'rm -rf "$demo"' EXIT
  printf 'one\r\ntwo\r\n' >"$demo/page.html"
  printf 'one\rtwo\r' >"$demo/notes.txt"
  printf 'GIF89a\r\n' >"$demo/logo.gif"
  echo
  echo "Converting a small folder to Unix line ends (zhost convert $demo --to unix):"
  status=0
  "$zhost" convert "$demo" --to unix | sed 's/^/  /' || status=$?
  [ "$status" -eq 0 ] || echo "  (zhost convert exited with status $status)"
  echo
  row 12 "FILE" "BYTES AFTER"
  for f in page.html notes.txt logo.gif; do
    row 12 "$f" "$(od -An -c "$demo/$f" | tr -s ' ' | sed 's/^ //' | tr '\n' ' ')"
  done
fi

if has ZelmarLocalizer.Varnel3x && "$zhost" help | grep -q '^  tree'; then
  echo
  echo "First lines of the tag tree in French (zhost tree --set Language=1):"
  row "40 12 14 5 8" "NODE" "KEY" "IMAGE" "TAG" "EXPANDED" "EXPANDED IMAGE"
  { "$zhost" tree --set Language=1 || true; } | head -n 12 |
    while IFS=$'\t' read -r text key image tag expanded expandedImage; do
      row "40 12 14 5 8" "$text" "$key" "$image" "$tag" "$expanded" "$expandedImage"
    done
fi
