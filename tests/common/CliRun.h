#pragma once
// Runs the command-line grader as a program, its output and errors caught in files of a
// test's folder.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct CRun {
  int m_nExit = -1;
  std::string m_strOut;
  std::string m_strErr;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// strPrefix goes before the program: "env LC_ALL=... ", "ulimit -v N; ".
inline CRun RunProgram(const std::string& strProgram, const std::filesystem::path& dir,
                       const std::string& strArgs, const std::string& strPrefix = std::string()) {
  CRun run;
  const std::string strOut = (dir / "stdout.txt").string(), strErr = (dir / "stderr.txt").string();
  const std::string strCommand =
      strPrefix + "'" + strProgram + "' " + strArgs + " >'" + strOut + "' 2>'" + strErr + "'";
  const int nStatus = std::system(strCommand.c_str());
  run.m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  run.m_strOut = ReadText(strOut);
  run.m_strErr = ReadText(strErr);
  return run;
}
