#include "report/designer/ktxrcDesgnTools.h"

#include "report/engine/ktxRes.h"

namespace {

// The texts in UTF-8, as the resources read them.
const char* const kToolWindowTexts = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="2000" Text="Инспектор"/>
<StrRes Name="oiProp" Text="Свойства"/>
<StrRes Name="oiEvent" Text="События"/>
<StrRes Name="2100" Text="Дерево данных"/>
<StrRes Name="2101" Text="Поля БД"/>
<StrRes Name="2102" Text="Переменные"/>
<StrRes Name="2103" Text="Функции"/>
<StrRes Name="2104" Text="Вставлять поле"/>
<StrRes Name="2105" Text="Вставлять заголовок"/>
<StrRes Name="2106" Text="Классы"/>
<StrRes Name="6004" Text="Сортировать по имени"/>
<StrRes Name="dtNoData" Text="Нет данных."/>
<StrRes Name="dtNoData1" Text="Зайдите в меню &quot;Отчет|Данные...&quot;, чтобы добавить существующие наборы данных в отчет, или переключитесь на закладку &quot;Данные&quot; и создайте новые наборы данных."/>
<StrRes Name="dtData" Text="Данные"/>
<StrRes Name="dtVar" Text="Переменные"/>
<StrRes Name="dtSysVar" Text="Системные"/>
<StrRes Name="dtFunc" Text="Функции"/>
<StrRes Name="2200" Text="Дерево отчета"/>
<StrRes Name="prNotAssigned" Text="(Не определен)"/>
<StrRes Name="prPict" Text="(Картинка)"/>
<StrRes Name="obCatDraw" Text="Рисование"/>
<StrRes Name="obCatOther" Text="Другие объекты"/>
<StrRes Name="obDiagLine" Text="Диагональная линия"/>
<StrRes Name="obRect" Text="Прямоугольник"/>
<StrRes Name="obRoundRect" Text="Скругленный прямоугольник"/>
<StrRes Name="obEllipse" Text="Эллипс"/>
<StrRes Name="obTrian" Text="Треугольник"/>
<StrRes Name="obDiamond" Text="Ромб"/>
<StrRes Name="4400" Text="Редактор выражений"/>
<StrRes Name="4401" Text="Выражение:"/>
</Resources>
)xml";

}  // namespace

void ktxAddToolWindowTexts() {
  // Resources made anew (another language) lack the texts until asked again.
  TktxResources* resources = GetResources();
  if (resources->Get("dtNoData") == "dtNoData")
    resources->AddXML(kToolWindowTexts);
}
