#include <gtest/gtest.h>

#include "kernel/CZqKernel_CallStack.h"

namespace {

__attribute__((noinline)) CZqKernel_CallStack captureInNamedFunction() {
  CZqKernel_CallStack stack;
  stack.Capture();
  asm volatile("");  // keeps the call a call
  return stack;
}

}  // namespace

TEST(KernelCallStack, NamesTheCallerWithFileAndLine) {
  CZqKernel_CallStack stack = captureInNamedFunction();
  ASSERT_NE(stack.Stack(), nullptr);
  ASSERT_GT(stack.Stack()->Count(), 2u);
  auto* first = stack.Stack()->First();
  EXPECT_NE(first->m_strSymbol.find("captureInNamedFunction"), std::string::npos) << stack.Format();
  EXPECT_NE(first->m_strFile.find("KernelCallStackTest.cpp"), std::string::npos) << stack.Format();
  EXPECT_GT(first->m_nLine, 0u);
  // "file(line) : symbol" lines, one per frame; the test body is the next caller.
  std::string text = stack.Format();
  std::string firstLine = text.substr(0, text.find('\n'));
  EXPECT_EQ(firstLine + "\n",
            CZqKernel_CallStack::FormatLine(first->m_strFile, first->m_nLine, first->m_strSymbol));
  EXPECT_NE(text.find("NamesTheCallerWithFileAndLine"), std::string::npos) << text;

  CZqKernel_CallStack moved(std::move(stack));
  EXPECT_EQ(stack.Stack(), nullptr);
  EXPECT_NE(moved.Stack(), nullptr);
  moved.Release();
  EXPECT_EQ(moved.Stack(), nullptr);
  EXPECT_EQ(moved.Format(), "");
  EXPECT_EQ(CZqKernel_CallStack::FormatLine("no symbols", 0xffffffffu, "no symbols"),
            "no symbols(-1) : no symbols\n");
}
