#include "ui/QtTranslations.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace ui {

bool InstallQtChineseTranslations(QCoreApplication& app) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get()))
    return false;
  // The application owns it from here and keeps it installed for its life.
  translator.release()->setParent(&app);
  return true;
}

}  // namespace ui
