#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <string>

namespace qv
{
namespace priv
{
// JPEG files, read as stb_image 2.27 reads them: its marker loop (which
// skips fill bytes, and junk between the header's segments), its tables
// and its scans. The check answers true for a file the decoder handles
// soundly (or refuses itself, or that is no JPEG), false with reason set
// for one to refuse before the decoder sees it:
// - a Huffman table of more than 256 codes, which overflows the decoder's
//   table;
// - a file that ends (with its end marker) before any scan: the decoder
//   gives the whole picture without decoding a block;
// - entropy-coded data too short for the blocks its scans decode: every
//   scan decodes all its blocks again, reading zeros past the data, so a
//   file of a few hundred bytes that claims a huge picture (or repeats its
//   scans) would take seconds. A block takes at least two bits in a
//   sequential scan and one in a progressive DC scan; a progressive AC scan
//   can skip many blocks with one code, and is counted at a bit for 64.
bool jpegTablesAndScansSound(ImageBytes file, std::string& reason);
} // namespace priv
} // namespace qv
