# What the tests that run the Windows host under Wine share; sourced.
# Needs MAROVEL_WINE_RUN (wine-run), MAROVEL_WINEPREFIX and MAROVEL_BUILD
# (the Windows build folder).

readonly library_name="iTunes Music Library.xml"
readonly newer_library_name="iTunes Library.xml"  # the other name iTunes gives the library

# The prefix Wine runs in, and the command it runs under (none: as this
# user); a test that runs Wine as another user sets both.
wine_prefix=$MAROVEL_WINEPREFIX
wine_user=()
wine_in_prefix() { "${wine_user[@]}" "$MAROVEL_WINE_RUN" "$wine_prefix" "$@"; }

# The prefix's My Music on the Linux side, as Windows names it to the plugin.
# The tests write there, so it must be a real folder inside the prefix.
my_music() {
  local music prefix
  music=$(wine_in_prefix "$MAROVEL_BUILD/tests/windows/wine_my_music.exe")
  prefix=$(realpath "$wine_prefix")
  if [[ -z $music || -L $music || "$(realpath -m "$music")" != "$prefix"/* ]]; then
    echo "My Music of the Wine prefix is '$music', not a folder of its own in $prefix" >&2
    return 1
  fi
  echo "$music"
}

# An empty iTunes folder in My Music, holding `library` when one is given,
# and no Apple Music app's library beside it. Sets `itunes` and
# `apple_music`, the folder of the app's library.
fresh_itunes_folder() {
  local library=${1:-} music
  music=$(my_music)
  itunes="$music/iTunes"
  apple_music="$music/Apple Music/Apple Music Library.musiclibrary"
  rm -rf "$itunes" "$music/Apple Music"
  mkdir -p "$itunes"
  if [[ -n $library ]]; then cp "$library" "$itunes/$library_name"; fi
}

# The text of a warning, as messages.cpp has it in code page 932.
message_text() {
  case $1 in
    1) echo "特殊パスの取得に失敗しました。" ;;
    2) echo "Parserの作成に失敗しました。" ;;
    3) echo "ファイルのオープンに失敗しました。" ;;
    4) echo "XMLのParseに失敗しました。" ;;
    5) echo "プレイリストファイルの書き込みに失敗しました。" ;;
    6) echo "iTunesライブラリのXMLファイルが見つかりません。iTunesの［編集］>［環境設定］>［詳細］で「iTunes ライブラリ XML を他のアプリケーションと共有」をオンにしてから、もう一度読み込んでください。" ;;
    7) echo "Apple Music アプリのライブラリは XML ファイルとして共有されないため、プレイリストを読み込めません。" ;;
    8) echo "読み込んだ iTunes ライブラリの XML ファイルは Apple Music アプリのライブラリより古いため、最近のプレイリストの変更は含まれていません。" ;;
    *) echo "no message $1" ;;
  esac
}

# The line the Linux build writes for a warning.
warning_line() { echo "Marovel: $(message_text "$1")"; }

# Wine's relay trace, one line per call, shows each message box with its
# arguments:
#   0024:Call user32.MessageBoxW(00000000,0040c08a L"XML\306eParse...",0040c07a L"Marovel",00000030) ret=...
# (strings as Wine's debugstr_w writes them: \XXXX for each unit outside
# ASCII). This keeps what the host wrote itself and turns each message box
# into the line the Linux build writes, "Marovel: TEXT" in UTF-8; a box with
# another title or style is shown whole, so that it fails the comparison.
# Wine's trace cuts a long string and marks the cut with "..." after the
# quote (message 6 is cut): a cut text stands for the one message
# (MAROVEL_MESSAGE_TEXTS, one a line) that starts with what is left of it.
# Wine 8 writes the string into a 300-byte buffer, stops once past 290 bytes
# and marks the cut only when two units or more are left: a text that filled
# the buffer may have lost its last unit unmarked (message 8 does), and then
# stands for the one message that is that text and one unit more.
readonly relay_to_warnings='
  use Encode qw(decode);
  binmode STDOUT, ":encoding(UTF-8)";
  my @messages = split /\n/, decode("UTF-8", $ENV{MAROVEL_MESSAGE_TEXTS} // "");
  my $string = qr/L"((?:[^"\\]|\\.)*)"((?:\.\.\.)?)/;
  sub decoded {
    my ($text) = @_;
    $text =~ s/\\(?:([0-9a-f]{4})|(.))/defined $1 ? chr(hex $1) : ($2 eq "n" ? "\n" : $2 eq "r" ? "\r" : $2 eq "t" ? "\t" : $2)/ge;
    return $text;
  }
  sub whole {
    my ($text, $cut, $written) = @_;
    if (!$cut) {
      return $text if $written < 289 || grep { $_ eq $text } @messages;
      my @one_more = grep { length($_) == length($text) + 1 && index($_, $text) == 0 } @messages;
      return @one_more == 1 ? $one_more[0] : $text;
    }
    my @starting = grep { length($_) > length($text) && index($_, $text) == 0 } @messages;
    return @starting == 1 ? $starting[0] : "$text... (cut by the trace)";
  }
  while (my $line = <STDIN>) {
    if ($line =~ /^[0-9a-f]{4}:Call user32\.MessageBoxW\(([0-9a-f]{8}),[0-9a-f]{8} $string,[0-9a-f]{8} $string,([0-9a-f]{8})\)/) {
      my ($owner, $text, $title, $style) = ($1, whole(decoded($2), $3, length $2), whole(decoded($4), $5, length $4), $6);
      if ($title eq "Marovel" && $style eq "00000030") { print "Marovel: $text\n"; }
      else { print "MessageBoxW(owner $owner, title \"$title\", style $style): $text\n"; }
    } elsif ($line =~ /^[0-9a-f]{4}:/) {
      next;  # the rest of the trace
    } else {
      $line =~ s/\r\n\z/\n/;  # the host writes text-mode line ends
      print $line;
    }
  }'

# Runs marovel-host.exe under Wine with `arguments`. Sets host_status,
# host_stdout and host_stderr: what the host wrote to stderr, with a warning
# line for each message box the plugin showed.
run_windows_host() {
  local out err
  out=$(mktemp)
  err=$(mktemp)
  host_status=0
  MAROVEL_WINEDEBUG=-all,trace+relay wine_in_prefix "$MAROVEL_BUILD/marovel-host.exe" "$@" \
    </dev/null >"$out" 2>"$err" || host_status=$?
  host_stdout=$(<"$out")
  host_stderr=$(MAROVEL_MESSAGE_TEXTS=$(for number in 1 2 3 4 5 6 7 8; do message_text "$number"; done) \
    perl -e "$relay_to_warnings" <"$err")
  rm -f "$out" "$err"
}

# The regular files of `folder` but the library, one name a line, sorted.
# The files in folder $1 but the library and the plugin's record and lock
# file, which are no playlists.
playlist_names() {
  [[ -d $1 ]] || return 0
  find "$1" -mindepth 1 -maxdepth 1 -type f ! -name "$library_name" ! -name "$newer_library_name" \
    ! -name .marovel-playlists.txt ! -name .marovel-import.lock -printf '%f\n' | LC_ALL=C sort
}

failures=0

# Compares one value of a run with what it should be.
expect_same() {
  local what=$1 actual=$2 expected=$3
  if [[ "$actual" != "$expected" ]]; then
    echo "FAIL: $what" >&2
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /' >&2 || true
    failures=$((failures + 1))
  fi
}

# The playlists of `actual` against those of `expected`: the same names, and
# each file the same bytes.
expect_same_playlists() {
  local actual=$1 expected=$2 name
  expect_same "playlist names in $actual (< expected, > written)" \
    "$(playlist_names "$actual")" "$(playlist_names "$expected")"
  while IFS= read -r name; do
    [[ -n $name && -f "$expected/$name" ]] || continue
    if ! cmp -s "$actual/$name" "$expected/$name"; then
      echo "FAIL: $actual/$name differs from $expected/$name:" >&2
      cmp -l "$actual/$name" "$expected/$name" 2>&1 | head -5 | sed 's/^/    /' >&2 || true
      failures=$((failures + 1))
    fi
  done <<<"$(playlist_names "$actual")"
}

finish() {
  if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
}
