// The designer's Russian texts, added to the engine's table at start-up.
#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxRes.h"

void ktxAddDesignerTexts() {
  TktxResources* res = GetResources();
  res->Add("dsCode", "Код"_a);
  res->Add("dsData", "Данные"_a);
  res->Add("dsPage", "Стр."_a);
  res->Add("dsSaveChangesTo", "Сохранить изменения в "_a);
  res->Add("dsSavePreviewChanges", "Сохранить изменения?"_a);
  res->Add("dsCantLoad", "Не удалось открыть файл"_a);
  res->Add("dsRepFilter", "Отчет (*.kt3)|*.kt3"_a);
  res->Add("dsReplace", "Заменить '%s'?"_a);
  res->Add("dbNotAssigned", "[не назначен]"_a);
  res->Add("bvDrillDown", "Разворачиваемый"_a);
  res->Add("bvResetPageNo", "Сбрасывать номер страницы"_a);
  res->Add("dupDefault", "По умолчанию"_a);
  res->Add("dupVert", "Вертикальный"_a);
  res->Add("dupHorz", "Горизонтальный"_a);
  res->Add("dupSimpl", "Не использовать"_a);
  res->Add("dsNoStyle", "Нет стиля"_a);
  res->Add("dsCm", "Сантиметры"_a);
  res->Add("dsInch", "Дюймы"_a);
  res->Add("dsPix", "Точки"_a);
  res->Add("dsChars", "Символы"_a);
  res->Add("dsTextNotFound", "Текст '%s' не найден"_a);
}
