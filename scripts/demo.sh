#!/usr/bin/env bash
# The utility's main job end to end, unattended, as the main application
# starts it:
#   1. set up and build (scripts/setup.sh, scripts/build.sh);
#   2. make a sample shop with damage (a corrupt page in shopdata.mdb, empty
#      fields, deleted and edited stored queries);
#   3. install the utility into the shop's data folder as the product does
#      (glfdbm-cli, glfdbm when built; the templates are already there);
#   4. run the automatic repair run from there: glfdbm-cli --no-pause 1111 /X;
#   5. show the activity log (with what the salvage of the damaged file
#      saved and lost), the error log, the files left and programs.log;
#   6. press F1 there (glfdbm-cli --press-f1): the help viewer stand-in's
#      note in Help/programs.log and the help folder now in the settings
#      table;
#   7. the same run on a shop whose work-orders database is missing: the
#      failure path and exit status 1.
#
#   scripts/demo.sh [SHOP_DIR]      (default: a new temporary folder)
# GLF_BUILD_DIR picks the build folder (default: build/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GLF_BUILD_DIR:-$root/build}"
work="${1:-$(mktemp -d -t glf-demo-XXXXXX)}"
shop="$work/shop"
broken="$work/broken"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"

glfdb="$build/src/tools/glfdb"
cli="$build/src/cli/glfdbm-cli"
gui="$build/src/gui/glfdbm"

install_utility() {  # into the data folder $1
  cp "$cli" "$1/"
  # The reader of genuine Jet files runs beside the utility.
  cp "$build/src/jet/glfdb-jet-read" "$1/"
  if [ -x "$gui" ]; then cp "$gui" "$1/"; fi
}

show() {  # a file of the shop, or a note that it is absent
  echo "---- $(basename "$1")"
  if [ -f "$1" ]; then tr -d '\r' < "$1"; else echo "(none)"; fi
}

echo "== Sample shop with damage in $shop"
mkdir -p "$shop"
"$glfdb" sample "$shop" --damage corrupt:shopdata.mdb,nulls,queries
install_utility "$shop"

echo
echo "== Automatic repair run: glfdbm-cli --no-pause 1111 /X"
status=0
(cd "$shop" && ./glfdbm-cli --no-pause 1111 /X) || status=$?
echo "exit status: $status"
sleep 1  # the restarted main application writes programs.log
show "$shop/repair.log"
show "$shop/Errorlog.DAT"
show "$shop/programs.log"
echo "---- files left"
(cd "$shop" && ls -l)
echo "---- customers kept: $("$glfdb" query "$shop/gearloft.mdb" \
  "SELECT CustID FROM Customer" | tail -n +2 | wc -l)" \
  "(backup: $("$glfdb" query "$shop/Gearloft.BAK" \
  "SELECT CustID FROM Customer" | tail -n +2 | wc -l))"

echo
echo "== F1 in the shop: glfdbm-cli --no-pause --press-f1"
(cd "$shop" && ./glfdbm-cli --no-pause --press-f1)
sleep 1  # the help viewer stand-in writes Help/programs.log
show "$shop/Help/programs.log"
echo "---- the settings table (the help folder stored for this workstation)"
"$glfdb" query "$shop/gearloft.mdb" "SELECT * FROM Registry"

echo
echo "== The same run with w_orders.mdb missing"
mkdir -p "$broken"
"$glfdb" sample "$broken" --damage missing:w_orders.mdb > /dev/null
install_utility "$broken"
status=0
(cd "$broken" && ./glfdbm-cli --no-pause 1111 /X) || status=$?
echo "exit status: $status"
show "$broken/repair.log"
echo
echo "Demo folders: $work"
