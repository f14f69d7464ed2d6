# Waits of the scripts that run the game, on the game's own clock. A limit counts the CPU
# seconds the awaited game has used, never the wall's: on a busy machine the game runs
# slower and its limit comes later with it, so a wait fails only when the game itself went
# that far without what was awaited, or ended. Source it; it needs bash and /proc.

# CPU seconds used so far by process $1 and its children (a game started under `timeout`
# is the child of the PID the script holds).
cpu_seconds() {
  local p ticks=0 t
  for p in "$1" $(cat "/proc/$1/task/"*/children 2>/dev/null); do
    # The fields after the command's name: utime and stime are the 12th and 13th.
    t=$(sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13}')
    ticks=$((ticks + ${t:-0}))
  done
  echo $((ticks / $(getconf CLK_TCK)))
}

# until_seen FILE PATTERN PID [LIMIT]: returns 0 once FILE holds a line matching PATTERN
# (grep -E), 1 when PID ended first, 2 when PID used LIMIT CPU seconds (default 120)
# without it.
until_seen() {
  local file=$1 pattern=$2 pid=$3 limit=${4:-120} start
  start=$(cpu_seconds "$pid")
  while :; do
    grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || {
      grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
      return 1
    }
    [ $(($(cpu_seconds "$pid") - start)) -ge "$limit" ] && return 2
    sleep 0.1
  done
}

# until_udp_port PORT PID: returns 0 once a UDP socket is bound to PORT (the host listens),
# 1 when PID ended first.
until_udp_port() {
  local hex
  hex=$(printf '%04X' "$1")
  while :; do
    grep -q "^ *[0-9]*: [0-9A-F]*:$hex " /proc/net/udp /proc/net/udp6 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
}

# until_ended PID [LIMIT]: returns 0 once PID ended (reaped or not), 2 when it used LIMIT CPU
# seconds (default 60) first.
until_ended() {
  local pid=$1 limit=${2:-60} start
  start=$(cpu_seconds "$pid")
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)" = Z ] && return 0
    [ $(($(cpu_seconds "$pid") - start)) -ge "$limit" ] && return 2
    sleep 0.1
  done
  return 0
}

# Network machines wait on their own clocks, but hear each other by the wall's: a machine
# silent for three seconds is dropped. Where the test may, it starts them with `"${prio[@]}"`
# before the command, a higher priority than the builds a busy machine runs beside them, so
# none starves.
prio=()
nice -n -5 true 2>/dev/null && prio=(nice -n -5)
