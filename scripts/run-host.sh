#!/usr/bin/env bash
# Sets up, builds, registers the libraries and shows a few members of each class through zhost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
zhost="${BUILD_DIR:-$root/build}/bin/zhost"
"$zhost" register
echo
"$zhost" classes
show() {  # show PROGID MEMBER [zhost call options]
  printf '%-28s %-24s %-22s -> ' "$1" "$2" "${*:3}"
  "$zhost" call "$@" || true
}
has() { "$zhost" classes | cut -f1 | grep -qx "$1"; }
echo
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
  printf 'one\r\ntwo\r\n' > "$demo/page.html"
  echo; echo "Converting a small folder to Unix line ends:"
  "$zhost" convert "$demo" --to unix || true
  rm -rf "$demo"
fi
if has ZelmarLocalizer.Varnel3x && "$zhost" help | grep -q '^  tree'; then
  echo; echo "First lines of the tag tree in French:"
  "$zhost" tree --set Language=1 | head -n 12 || true
fi
