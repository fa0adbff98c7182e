# Checks of an installed Vix2, sourced by check-install and check-package.
# Each function prints what is wrong and returns 1.

# The files every installation holds, relative to its prefix.
installed_files=(
	bin/vix2
	bin/vix2-script
	share/applications/com.marrowdale.Vix2.desktop
	share/icons/hicolor/scalable/apps/com.marrowdale.Vix2.svg
	share/man/man1/vix2.1.gz
	share/man/man1/vix2-script.1.gz
	share/doc/vix2/README.md
	share/doc/vix2/docs/using.md
	share/doc/vix2/docs/settings.md
	share/doc/vix2/docs/scripting.md
)
icon_sizes=(16 22 24 32 48 64 128 256)

fail() {
	echo "FAILED: $*" >&2
	return 1
}

# The layout under a prefix: the files above, the icon at every size (a PNG
# of that size), the programs executable, nothing else in bin/.
check_layout() {
	local prefix=$1 file size
	for file in "${installed_files[@]}"; do
		[ -f "$prefix/$file" ] || fail "$prefix/$file is missing" || return 1
	done
	for size in "${icon_sizes[@]}"; do
		file=$prefix/share/icons/hicolor/${size}x${size}/apps/com.marrowdale.Vix2.png
		[ -f "$file" ] || fail "$file is missing" || return 1
		file --brief "$file" | grep -q "^PNG image data, $size x $size," \
			|| fail "$file is no $size by $size PNG: $(file --brief "$file")" || return 1
	done
	for file in vix2 vix2-script; do
		[ -x "$prefix/bin/$file" ] || fail "$prefix/bin/$file is not executable" || return 1
	done
	local programs
	programs=$(ls "$prefix/bin" | tr '\n' ' ')
	[ "$programs" = "vix2 vix2-script " ] || fail "bin/ holds $programs" || return 1
}

# The desktop entry is valid, starts the installed program and names the
# installed icon.
check_desktop_entry() {
	local prefix=$1 entry=$1/share/applications/com.marrowdale.Vix2.desktop
	desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry" || return 1
	grep -qx 'Exec=vix2' "$entry" || fail "$entry does not start vix2" || return 1
	grep -qx 'Icon=com.marrowdale.Vix2' "$entry" || fail "$entry names another icon" || return 1
	grep -qx 'Categories=AudioVideo;Video;Player;TV;' "$entry" \
		|| fail "$entry is not listed under AudioVideo, Video, Player and TV" || return 1
}

# Both manual pages render without a warning, and man finds them in the
# prefix by name.
check_manual_pages() {
	local prefix=$1 page text warnings
	for page in vix2 vix2-script; do
		warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
		[ -z "$warnings" ] || fail "man warns of $page(1): $warnings" || return 1
		text=$(MANWIDTH=80 man -M "$prefix/share/man" "$page" 2>/dev/null)
		grep -q "^NAME" <<<"$text" || fail "man -M $prefix/share/man $page finds no page" || return 1
		grep -q "^EXIT STATUS" <<<"$text" || fail "$page(1) says nothing of exit codes" || return 1
	done
}

# A setting the program reads is named in its manual page and on the
# settings page of its documentation.
check_settings_documented() {
	local prefix=$1 source=$2 text setting
	text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/vix2.1.gz" 2>/dev/null)
	local page=$prefix/share/doc/vix2/docs/settings.md
	for setting in $(grep -rhoE '"VIX2_[A-Z_]+"' --include='*.cpp' --include='*.h' \
		"$source/platform" "$source/app" "$source/consumer" "$source/window" \
		"$source/source" "$source/utility" | tr -d '"' | sort -u); do
		grep -q "$setting" <<<"$text" || fail "vix2(1) does not name $setting" || return 1
		grep -q "\`$setting\`" "$page" || fail "docs/settings.md does not name $setting" || return 1
	done
}

# Starts vix2 under a prefix as a desktop's menu does, by the command its
# desktop entry gives, with the prefix's bin/ first on the PATH: a clean
# environment with no display, a home and a runtime folder of its own. Its
# source window must come up, and the installed vix2-script must reach it,
# confirm the source, find the video window and quit the program.
check_running() {
	local prefix=$1 work=$2 command
	command=$(sed -n 's/^Exec=//p' "$prefix/share/applications/com.marrowdale.Vix2.desktop")
	mkdir -p "$work/home"
	mkdir -m 0700 "$work/run"
	local environment=(env -i "HOME=$work/home" "XDG_RUNTIME_DIR=$work/run"
		"PATH=$prefix/bin:/usr/bin:/bin")
	# The command is the entry's own, one word with no field codes; it runs
	# in the root folder, so that no path relative to the tests' folder can
	# be found.
	(cd / && exec "${environment[@]}" $command 2>"$work/vix2.err") &
	local pid=$! reply tries
	script() { "${environment[@]}" vix2-script "$@" 2>&1; }

	for tries in $(seq 300); do
		reply=$(script Vix2 get Title of Window 0) && grep -q '"Select Node"' <<<"$reply" && break
		kill -0 $pid 2>/dev/null || break
		sleep 0.1
	done
	if ! grep -q '"Select Node"' <<<"$reply"; then
		kill -KILL $pid 2>/dev/null
		fail "the source window did not come up: $reply; vix2 said: $(cat "$work/vix2.err")"
		return 1
	fi
	script Vix2 "'ok  '" of Window '"Select Node"' >/dev/null
	for tries in $(seq 300); do
		reply=$(script Vix2 get Frame of Window Vix2) && grep -q 'B_RECT_TYPE' <<<"$reply" && break
		sleep 0.1
	done
	grep -q 'BRect(84, 104, 723, 583)' <<<"$reply" \
		|| fail "the video window did not open where it should: $reply" || {
		kill -KILL $pid
		return 1
	}
	script Vix2 quit >/dev/null
	local status=0
	wait $pid || status=$?
	[ $status -eq 0 ] || fail "vix2 ended with $status: $(cat "$work/vix2.err")" || return 1
}
