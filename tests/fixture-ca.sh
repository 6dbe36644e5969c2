# Sourced by the fixture scripts: the openssl ca settings every test CA uses.

# ca_config: the CA part of an openssl configuration for a CA that keeps its
# files in the current folder. Callers append their extension sections.
ca_config() {
  cat <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = ./index.txt
new_certs_dir = .
serial = ./serial
policy = anything
unique_subject = no
copy_extensions = none
[anything]
commonName = supplied
organizationName = optional
organizationalUnitName = optional
CNF
}
