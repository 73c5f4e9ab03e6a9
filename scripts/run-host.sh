#!/usr/bin/env bash
# Sets up, builds, registers the libraries and shows a few members of each class through zhost.
# The setup's and the build's output go to a log file (its path is printed when they fail); what
# is shown are the results, as small tables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
mkdir -p "$build"
log="$build/run-host.log"

echo "Setting up and building (output in $log) ..."
if ! { "$root/scripts/setup.sh" && "$root/scripts/build.sh"; } >"$log" 2>&1; then
  echo "run-host: the setup or the build failed; the whole output is in $log. Its last lines:" >&2
  tail -n 15 "$log" >&2
  exit 1
fi
zhost="$build/bin/zhost"
echo "zhost is $zhost"

if ! registered=$("$zhost" register 2>&1); then
  echo "run-host: zhost register failed:" >&2
  echo "$registered" >&2
  exit 1
fi
echo "$registered" | grep '^registry: ' || true

echo
printf '%-32s %s\n' "REGISTERED CLASS" "LIBRARY"
"$zhost" classes | while IFS=$'\t' read -r progid _ library; do
  printf '%-32s %s\n' "$progid" "$(basename "$library")"
done
has() { "$zhost" classes | cut -f1 | grep -qx "$1"; }

echo
printf '%-30s %-20s %-42s %s\n' "CLASS" "MEMBER" "OPTIONS" "RESULT"
show() {  # show PROGID MEMBER [zhost call arguments and options]
  local result
  if result=$("$zhost" call "$@" 2>&1); then :; else result="(failed) $result"; fi
  [ ${#result} -le 72 ] || result="${result:0:69}..."
  printf '%-30s %-20s %-42s %s\n' "$1" "$2" "${*:3}" "$result"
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
  printf '%-12s %s\n' "FILE" "BYTES AFTER"
  for f in page.html notes.txt logo.gif; do
    printf '%-12s %s\n' "$f" "$(od -An -c "$demo/$f" | tr -s ' ' | sed 's/^ //' | tr '\n' ' ')"
  done
fi

if has ZelmarLocalizer.Varnel3x && "$zhost" help | grep -q '^  tree'; then
  echo
  echo "First lines of the tag tree in French (zhost tree --set Language=1):"
  printf '%-40s %-12s %-14s %-5s %-8s %s\n' "NODE" "KEY" "IMAGE" "TAG" "EXPANDED" "EXPANDED IMAGE"
  { "$zhost" tree --set Language=1 || true; } | head -n 12 |
    while IFS=$'\t' read -r text key image tag expanded expandedImage; do
      printf '%-40s %-12s %-14s %-5s %-8s %s\n' "$text" "$key" "$image" "$tag" "$expanded" "$expandedImage"
    done
fi
