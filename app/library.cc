#include "app/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tavlo::app {
namespace {

std::string ExecutableDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

std::string ProcedureLibraryPath() {
  const char* env = std::getenv("TAVLO_LIBRARY");
  if (env != nullptr && *env != '\0') return env;
#ifdef TAVLO_LIBDIR
  std::string built = std::string(TAVLO_LIBDIR) + "/libtavlo.so";
  if (access(built.c_str(), R_OK) == 0) return built;
#endif
  return ExecutableDir() + "/libtavlo.so";
}

ProcedureEntry LoadProcedure(std::string* error) {
  std::string path = ProcedureLibraryPath();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = "cannot load the procedure library: " + std::string(why ? why : path);
    return nullptr;
  }
  void* entry = dlsym(handle, "TAVLO");
  if (entry == nullptr) {
    *error = "the procedure library " + path + " has no entry TAVLO";
    return nullptr;
  }
  return reinterpret_cast<ProcedureEntry>(entry);
}

}  // namespace tavlo::app
