#pragma once
// The store's own cases: the policy file opened afresh (no file before) under
// a program name of the case's own, and closed after it.
#include "PolicyStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

class TOpenPolicyFileTest : public ::testing::Test {
protected:
  explicit TOpenPolicyFileTest(const char *programFile) : programFile_(programFile) {}
  void SetUp() override {
    InitPolicyNames(TestFolder() + programFile_, WindowsDirectory());
    DeleteFileA(PolicyFileName.c_str());
    LoadPolicyFile();
  }
  void TearDown() override { UnloadPolicyFile(); }

private:
  std::string programFile_;
};
