// Runs a shell command for a test and returns what it printed on standard
// output and standard error.
#pragma once

#include <cstdio>
#include <string>

struct TCommandOutput {
  std::string Text;
  int Status = 0;  // as pclose reports it; 0 when the command succeeded
};

inline TCommandOutput RunCommand(const std::string& command) {
  TCommandOutput result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    result.Status = -1;
    return result;
  }
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.Text.append(buffer, n);
  result.Status = pclose(pipe);
  return result;
}
