// Stream addresses a camera reports over ONVIF, made ready to open: the
// camera's user and password put into the address.
#pragma once

#include <cstddef>
#include <string>

// Writes into `out` (zero-filled first, `outSize` bytes) `uri` with
// "user:password@" inserted right after its first "//", both percent-
// encoded outside the unreserved characters; the address alone when both
// are empty. -1 when `out` is too small for the result or `uri` has no
// "//" (a line on the standard output says which), else 0.
int rtsp_uri_insert_credentials(const char* uri, const char* user, const char* password, char* out,
                                size_t outSize);

// The address as it may be shown and kept: a password in its user
// information taken out ("rtsp://admin:secret@host/s" -> "rtsp://admin@host/s").
std::string WithoutPassword(const std::string& address);
// The address to open: when its user information is `user` (as
// rtsp_uri_insert_credentials encodes it) without a password, with
// `password` put back; any other address as it is.
std::string WithKeptPassword(const std::string& address, const std::string& user,
                             const std::string& password);
