// Marks what libvellmark.so exports to hosts. Everything else in the library is hidden, so a
// host's own symbols never collide with the engine's and each definition exists once: the calls
// below live only in the library, and the interfaces' type information is shared with the host.
#pragma once

#define VELLMARK_API __attribute__((visibility("default")))
