// Build tool: turns the picture source into a C++ file that holds the picture
// in the stored layout.
//   wideview_picture_compiler SOURCE.txt OUTPUT.cpp
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "wideview/picture_source.h"

namespace {

// Builds the text of a source file that defines StoredPicture() over a constant array, so the
// picture is linked in and needs no file at run time.
std::string CppFile(const std::vector<std::uint8_t>& image, const std::string& source_name) {
  std::ostringstream out;
  out << "// Made from " << source_name << " by wideview_picture_compiler at build time.\n"
      << "#include \"wideview/stored_picture.h\"\n\n"
      << "namespace wideview {\nnamespace {\n\n"
      << "constexpr std::uint8_t kImage[" << image.size() << "] = {";
  for (std::size_t i = 0; i < image.size(); ++i) {
    // The cast to int makes the stream print a number; a std::uint8_t would come out as a
    // character.
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(image[i]) << ',';
  }
  out << "\n};\n\n}  // namespace\n\n"
      << "std::span<const std::uint8_t> StoredPicture() { return kImage; }\n\n"
      << "}  // namespace wideview\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wideview_picture_compiler SOURCE.txt OUTPUT.cpp\n";
    return 2;
  }
  const std::string source_path = argv[1];
  const std::filesystem::path output_path = argv[2];

  // Binary mode passes line ends through unchanged; the compiler strips a CR itself.
  std::ifstream in(source_path, std::ios::binary);
  std::stringstream source;
  source << in.rdbuf();
  // A file that could not be opened shows up here. An empty one sets the failure on `source`
  // instead, passes this test and is refused by CompilePictureSource for having no panels.
  if (!in) {
    std::cerr << source_path << ": cannot be read\n";
    return 1;
  }
  std::string error;
  const auto image = wideview::CompilePictureSource(source.str(), error);
  if (!image) {
    std::cerr << source_path << ": " << error << '\n';
    return 1;
  }

  // Written beside the target and renamed, so a failed run leaves no half file.
  const std::filesystem::path temporary = output_path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << CppFile(*image, std::filesystem::path(source_path).filename().string());
    // Flushing brings buffered write errors to light before the rename can replace the target. The
    // enclosing block then closes the stream ahead of that rename.
    if (!out.flush()) {
      std::cerr << temporary.string() << ": cannot be written\n";
      return 1;
    }
  }
  std::error_code renamed;
  // With an error code argument a failure is reported below instead of thrown.
  std::filesystem::rename(temporary, output_path, renamed);
  if (renamed) {
    std::cerr << output_path.string() << ": " << renamed.message() << '\n';
    return 1;
  }
  return 0;
}
