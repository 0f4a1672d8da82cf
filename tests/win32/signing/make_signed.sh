#!/usr/bin/env bash
# Signs a copy of a program with a test certificate made here, and makes a
# copy of the signed file with one byte changed.
#   make_signed.sh PROGRAM OUT_DIR
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/key.pem" -out "$out/cert.pem" -days 3650 \
  -subj "/CN=Rigwarden Test Signer" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl x509 -in "$out/cert.pem" -outform DER -out "$out/root.cer"
rm -f "$out/signed.exe"
osslsigncode sign -certs "$out/cert.pem" -key "$out/key.pem" -in "$program" -out "$out/signed.exe" >/dev/null
cp "$out/signed.exe" "$out/tampered.exe"
# A byte of the first section's code: the file's hash no longer matches its signature.
printf '\xcc' | dd of="$out/tampered.exe" bs=1 seek=1100 conv=notrunc 2>/dev/null
