// Keeps a layer library well-formed while its directory is still empty.
