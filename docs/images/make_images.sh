#!/usr/bin/env bash
# Remakes the README's pictures from the real programs:
#   chart.png    the chart praxo writes for samples/plan_chart.pxs
#   desktop.png  praxo-gui under a virtual X server with the same model,
#                solved from the Solver menu (Ctrl+U), its model window in
#                front; the program saves the screen itself when asked
#                (frontend/shell/window_report.cpp) and is driven with keys
#                as the desktop tests drive it (tests/gui/key_session.sh)
# Needs a build (scripts/setup.sh) and xvfb-run, xauth and xdotool, which
# scripts/setup.sh installs.
#   docs/images/make_images.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/tests/gui/bounded.sh"
# Puts a picture in place through a temporary file beside it.
install_picture() { cp "$1" "$here/.$2.tmp" && mv "$here/.$2.tmp" "$here/$2"; }

# The chart: praxo names it after the script, numbered from 1.
"$build/bin/praxo" --chart-dir "$work" "$root/samples/plan_chart.pxs" > /dev/null
install_picture "$work/plan_chart-chart-1.png" chart.png

# The desktop: the script's model as a model file.
cd "$work"
sed -n '/^MODEL:/,/^END$/p' "$root/samples/plan_chart.pxs" > plan_chart.prx
cp "$root/tests/gui/key_session.sh" .
# No solver status window over the model; errors into the report.
printf 'SET STAWIN 0\nSET ERRDLG 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
. ./key_session.sh
model="Praxo Model (Text Only) - plan_chart"
key_start "$1" -O "$PWD/plan_chart.prx"
await "engine=waiting"
show_window "$model"
xdotool key ctrl+u
await "child=Praxo Chart - plan_chart"
await "engine=waiting"
show_window "$model"
shot desktop.png
key_finish
exit $status
INNER
chmod +x session.sh
bounded 200 xvfb-run -a -s "-screen 0 1024x680x24" ./session.sh "$build/bin/praxo-gui"
install_picture desktop.png desktop.png
ls -l "$here"/*.png
