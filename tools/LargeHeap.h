// The heap for a command that makes and frees many large pictures and tables
// on several threads (the atlas). Fresh memory is costly: the system faults
// it in a page of 4 KB at a time, and on a virtual machine each fault may cost
// as much as copying a megabyte. So all threads share one heap, which keeps
// what is freed for the next allocation of any thread rather than giving it
// back, and whose room is reserved up front and backed by huge pages (2 MB a
// fault) where the system offers them on request.
#pragma once

namespace cli {

// Call before any thread is started. Does nothing where the C library or the
// system has no such controls, nor under a sanitizer's allocator.
void PrepareLargeHeap();

}  // namespace cli
