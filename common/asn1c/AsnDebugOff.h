/* Forced into the asn1c runtime's sources: its debug messages, though off,
 * would still format their arguments, some into a static buffer that threads
 * decoding at once share. Here they are not evaluated. */
#define ASN_DEBUG(...) ((void)0)
