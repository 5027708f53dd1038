#!/usr/bin/env bash
# make-certs.sh DIR NAME...: a throwaway test CA (DIR/ca.pem, DIR/ca.key) and a server
# certificate for every NAME and 127.0.0.1 (DIR/server.pem, DIR/server.key), signed by it.
set -euo pipefail
dir=$1; shift
[ $# -gt 0 ] || { echo "make-certs: no names" >&2; exit 2; }
mkdir -p "$dir"
cd "$dir"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)

openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 30 -subj "/O=Tavro Test/CN=Tavro Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -addext "subjectKeyIdentifier=hash" 2>/dev/null

san="IP:127.0.0.1"
for n in "$@"; do san="$san,DNS:$n"; done
cat > server.ext <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$san
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EXT
openssl req "${ec[@]}" -keyout server.key -out server.csr -subj "/O=Tavro Test/CN=$1" 2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial "0x$(openssl rand -hex 8)" \
  -days 30 -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr
chmod 600 ca.key server.key
