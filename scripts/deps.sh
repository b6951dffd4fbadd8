#!/usr/bin/env bash
# Installs the Debian 12 packages the console, its tests and its benchmarks need,
# only when some are missing.
set -euo pipefail

packages=(
  # The build: compiler, CMake, Qt (QSQLITE driver included), SQLite for the
  # datasets' bulk reads, libcurl for mail and FTP, libtelnet for the telnet
  # window; the sqlite3 shell makes the staged databases (run.sh).
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev sqlite3
  libcurl4-openssl-dev libtelnet-dev
  # The tests: GoogleTest; clang and its runtimes for the BER fuzzer; net-snmp's
  # tools, agent and trap daemon as outside peers; the mail and FTP servers;
  # busybox's telnetd; pdftotext to read printed reports, with the metric twin
  # of the reports' Arial so pages break alike everywhere.
  libgtest-dev
  clang libclang-rt-14-dev
  # The layout check of CI (scripts/format-check.sh).
  clang-format
  snmp snmpd snmptrapd
  python3 python3-aiosmtpd python3-pyftpdlib
  busybox-static
  poppler-utils fonts-liberation
  # Benchmarks: net-snmp's library to compare the codec with (bench_reports
  # compares the CSV export with the sqlite3 shell above).
  libsnmp-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
