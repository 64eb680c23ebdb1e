// The recorder's own TLS credentials: a private key and a self-signed certificate made once, when the
// file that holds them is missing.
#pragma once

#include "text/ustring.h"

// Does nothing when a file exists at path, unless it is one this function began and never finished
// (empty, or the start of the key block without a complete certificate): that one is renamed to path
// with ".bak" appended and made anew. Otherwise writes, readable and writable by the owner only (mode
// 0600: it holds a private key), a new unencrypted RSA private key of 2048 bits (public exponent
// 65537, from the system's random source) as a PKCS #8 PEM block, followed by a self-signed
// certificate for it as a PEM block: valid from 2016-07-01 to 2040-01-01 (UTC), common name the host
// name, country "FI", organisation the product name, a certificate authority with path length 1,
// signed with SHA-256. The text goes to a temporary file in the same folder that is linked to path
// only when complete, so a crash never leaves a half-written file at path.
//
// A file that cannot be created (missing folder, no permission, a name taken in the meantime) is left
// alone without a message; nothing else is ever replaced, nor a link followed. When making or writing
// the credentials fails, the function's name, " failed: " and the reason are logged and no file is
// left, so the next start tries again. Any thread; takes a second or so for the key.
void generateServerCertificateIfMissing_impl(dvr::UString const& path);
