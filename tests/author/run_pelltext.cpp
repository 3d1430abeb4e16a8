/*
 * Runs the author tool in the same process by pointing descriptors 0, 1 and 2 at three temporary
 * files, calling author::Pelltext, then putting the saved descriptors back and reading the output
 * and error files from their start. RegularFile builds the text of a verse file whose count line
 * need not match the number of verses written.
 */
#include "tests/author/run_pelltext.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "author/pelltext.h"

namespace pellix::testing {
namespace {

// Rewinds first because the file was written through its descriptor and is now read from its
// start; the file is closed here, so each capture can be read only once.
std::string ReadBack(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  std::fclose(file);
  return bytes;
}

}  // namespace

PelltextRun RunPelltext(const std::vector<std::string>& arguments, const std::string& input) {
  // Output the test has buffered is flushed before the redirection, so it cannot end up in the
  // capture files.
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (in == nullptr || out == nullptr || err == nullptr) throw std::runtime_error("tmpfile");
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  // Copies of the three descriptors are kept so the originals can be restored and the copies
  // closed once Pelltext returns.
  const int saved[3] = {::dup(0), ::dup(1), ::dup(2)};
  ::dup2(::fileno(in), 0);
  ::dup2(::fileno(out), 1);
  ::dup2(::fileno(err), 2);
  PelltextRun run;
  run.status = author::Pelltext(arguments);
  for (int handle = 0; handle < 3; ++handle) {
    ::dup2(saved[handle], handle);
    ::close(saved[handle]);
  }
  std::fclose(in);
  run.out = ReadBack(out);
  run.err = ReadBack(err);
  return run;
}

std::string RegularFile(int count, int verses, const std::string& color) {
  std::string file =
      "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n" + color + "\r\n" + std::to_string(count) + "\r\n";
  for (int verse = 1; verse <= verses; ++verse) {
    file +=
        "Verse " + std::to_string(verse) + "\r\n(Reference " + std::to_string(verse) + ")\r\n@\r\n";
  }
  return file;
}

}  // namespace pellix::testing
