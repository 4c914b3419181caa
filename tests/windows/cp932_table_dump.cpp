// Writes the whole code page 932 table, built as the plugin builds it from
// this system's converter, to a file: for each UTF-16 unit from 0 to FFFF
// its code as two bytes, high byte first. Built for Windows and for Linux,
// so that the two tables can be compared.
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "text/cp932.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: cp932_table_dump FILE\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const std::unique_ptr<text::Cp932Table> built = text::BuildCp932Table(platform::SystemCp932OfUnit);
  const text::Cp932Table& table = *built;
  unsigned char bytes[2 * 0x10000];
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    bytes[2 * unit] = static_cast<unsigned char>(table.code[unit] >> 8);
    bytes[2 * unit + 1] = static_cast<unsigned char>(table.code[unit] & 0xFF);
  }
  const bool written = std::fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
