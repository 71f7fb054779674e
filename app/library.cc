/*
 * Works out the procedure library's path and loads it with dlopen to get its entry TAVLO.
 * LoadProcedure takes the path from ProcedureLibraryPath, which without the environment variable
 * starts from the executable's folder.
 */
#include "app/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/tr.h"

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
  // An empty variable counts as unset. A set one is returned without looking for the file, so a
  // wrong path shows up only in dlopen.
  if (env != nullptr && *env != '\0') return env;
  const std::string dir = ExecutableDir();
  std::string beside = dir + "/" TAVLO_PROCEDURE_FILE;
  if (access(beside.c_str(), R_OK) == 0) return beside;
  return dir + "/" TAVLO_PROCEDURE_DIR "/" TAVLO_PROCEDURE_FILE;
}

Status LoadProcedure(ProcedureEntry* entry) {
  *entry = nullptr;
  std::string path = ProcedureLibraryPath();
  // The handle is not closed, since *entry points into the library.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Status::Error(Status::Code::kCannotOpen,
                         Format(Tr("cannot load the procedure library: %s"), why ? why : path));
  }
  void* found = dlsym(handle, "TAVLO");
  if (found == nullptr) {
    return Status::Error(Status::Code::kNotFound,
                         Format(Tr("the procedure library %s has no entry TAVLO"), path));
  }
  *entry = reinterpret_cast<ProcedureEntry>(found);
  return Status::Ok();
}

}  // namespace tavlo::app
