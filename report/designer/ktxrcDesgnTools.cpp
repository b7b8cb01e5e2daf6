/*
 * Holds the Russian captions, menu items and messages of the designer's tool windows and editors
 * as one XML document, and loads it into the engine's shared string resources on request. The one
 * function asks the resources for a single probe name and hands over the whole document only if
 * that name has no text yet. No state is kept here: whether the texts are loaded is read from the
 * resources on each call. The call has to come before a window reads its captions, since a name
 * without a text comes back as the name itself.
 */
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
<StrRes Name="4500" Text="Форматирование"/>
<StrRes Name="4501" Text="Категория"/>
<StrRes Name="4502" Text="Формат"/>
<StrRes Name="4503" Text="Строка форматирования:"/>
<StrRes Name="4504" Text="Разделитель дроби:"/>
<StrRes Name="fkText" Text="Текст"/>
<StrRes Name="fkNumber" Text="Число"/>
<StrRes Name="fkDateTime" Text="Дата/время"/>
<StrRes Name="fkBoolean" Text="Логическое"/>
<StrRes Name="fkNumber1" Text="1234.5;%g"/>
<StrRes Name="fkNumber2" Text="1234.50;%2.2f"/>
<StrRes Name="fkNumber3" Text="1,234.50;%2.2n"/>
<StrRes Name="fkNumber4" Text="1,234.50р;%2.2m"/>
<StrRes Name="fkDateTime1" Text="28.11.2002;dd.mm.yyyy"/>
<StrRes Name="fkDateTime2" Text="28 Ноя 2002;dd mmm yyyy"/>
<StrRes Name="fkDateTime3" Text="28 Ноябрь 2002;dd mmmm yyyy"/>
<StrRes Name="fkDateTime4" Text="02:14;hh:mm"/>
<StrRes Name="fkDateTime5" Text="02:14am;hh:mm am/pm"/>
<StrRes Name="fkDateTime6" Text="02:14:00;hh:mm:ss"/>
<StrRes Name="fkDateTime7" Text="02:14, 28 Ноября 2002;hh:mm dd mmmm yyyy"/>
<StrRes Name="fkBoolean1" Text="0,1;0,1"/>
<StrRes Name="fkBoolean2" Text="Нет,Да;Нет,Да"/>
<StrRes Name="fkBoolean3" Text="_,x;_,x"/>
<StrRes Name="fkBoolean4" Text="False,True;False,True"/>
<StrRes Name="4600" Text="Условное выделение"/>
<StrRes Name="4601" Text="Цвет..."/>
<StrRes Name="4602" Text="Цвет..."/>
<StrRes Name="4603" Text="Условие"/>
<StrRes Name="4604" Text="Шрифт"/>
<StrRes Name="4605" Text="Фон"/>
<StrRes Name="4606" Text="Полужирный"/>
<StrRes Name="4607" Text="Курсив"/>
<StrRes Name="4608" Text="Подчеркнутый"/>
<StrRes Name="4609" Text="Прозрачный"/>
<StrRes Name="4610" Text="Другой:"/>
<StrRes Name="5100" Text="Стили"/>
<StrRes Name="5101" Text="Цвет..."/>
<StrRes Name="5102" Text="Шрифт..."/>
<StrRes Name="5103" Text="Рамка..."/>
<StrRes Name="5104" Text="Добавить"/>
<StrRes Name="5105" Text="Удалить"/>
<StrRes Name="5106" Text="Правка"/>
<StrRes Name="5107" Text="Загрузить"/>
<StrRes Name="5108" Text="Сохранить"/>
<StrRes Name="dsStyleSample" Text="Пример стиля"/>
<StrRes Name="dsStyleFile" Text="Стиль"/>
<StrRes Name="5200" Text="Редактор рамки"/>
<StrRes Name="5201" Text="Рамка"/>
<StrRes Name="5202" Text="Линия"/>
<StrRes Name="5203" Text="Тень"/>
<StrRes Name="5204" Text="Верхняя линия"/>
<StrRes Name="5205" Text="Нижняя линия"/>
<StrRes Name="5206" Text="Левая линия"/>
<StrRes Name="5207" Text="Правая линия"/>
<StrRes Name="5208" Text="Все линии"/>
<StrRes Name="5209" Text="Выключить линии"/>
<StrRes Name="5210" Text="Цвет рамки"/>
<StrRes Name="5211" Text="Стиль рамки"/>
<StrRes Name="5212" Text="Толщина линии"/>
<StrRes Name="5213" Text="Тень"/>
<StrRes Name="5214" Text="Цвет тени"/>
<StrRes Name="5215" Text="Размер тени"/>
<StrRes Name="5300" Text="Создать новый..."/>
<StrRes Name="5301" Text="Список"/>
<StrRes Name="5302" Text="Шаблоны"/>
<StrRes Name="5303" Text="Наследовать отчет"/>
<StrRes Name="5400" Text="Редактор TabOrder"/>
<StrRes Name="5401" Text="Элементы управления:"/>
<StrRes Name="5402" Text="Вверх"/>
<StrRes Name="5403" Text="Вниз"/>
<StrRes Name="5500" Text="Вычислить"/>
<StrRes Name="5501" Text="Выражение"/>
<StrRes Name="5502" Text="Результат"/>
<StrRes Name="5800" Text="Соединения"/>
<StrRes Name="5801" Text="Новое"/>
<StrRes Name="5802" Text="Удалить"/>
<StrRes Name="cpName" Text="Имя"/>
<StrRes Name="5900" Text="Инспектор переменных"/>
<StrRes Name="5901" Text="Добавить переменную"/>
<StrRes Name="5902" Text="Удалить переменную"/>
<StrRes Name="5903" Text="Редактировать переменную"/>
<StrRes Name="2321" Text="Стиль"/>
<StrRes Name="4000" Text="Картинка"/>
<StrRes Name="4001" Text="Загрузить"/>
<StrRes Name="4002" Text="Копировать"/>
<StrRes Name="4003" Text="Вставить"/>
<StrRes Name="4004" Text="Очистить"/>
<StrRes Name="piEmpty" Text="Пусто"/>
<StrRes Name="ftPictures" Text="Картинки"/>
<StrRes Name="ftAllFiles" Text="Все файлы"/>
<StrRes Name="3900" Text="Редактор текста"/>
<StrRes Name="3901" Text="Вставить выражение"/>
<StrRes Name="3902" Text="Вставить агрегатную функцию"/>
<StrRes Name="3903" Text="Вставить формат"/>
<StrRes Name="3904" Text="Переносить слова"/>
<StrRes Name="3905" Text="Текст"/>
<StrRes Name="3906" Text="Формат"/>
<StrRes Name="3907" Text="Выделение"/>
<StrRes Name="3300" Text="Служебный текст"/>
<StrRes Name="3301" Text="Дата-бэнд"/>
<StrRes Name="3302" Text="Набор данных"/>
<StrRes Name="3303" Text="Поле БД"/>
<StrRes Name="3304" Text="Функция"/>
<StrRes Name="3305" Text="Выражение"/>
<StrRes Name="3306" Text="Агрегатная функция"/>
<StrRes Name="3307" Text="Системная переменная"/>
<StrRes Name="3308" Text="Учитывать невидимые бэнды"/>
<StrRes Name="3309" Text="Текст"/>
<StrRes Name="3310" Text="Нарастающим итогом"/>
<StrRes Name="agAggregate" Text="Вставить агрегатную функцию"/>
<StrRes Name="vt1" Text="[DATE]"/>
<StrRes Name="vt2" Text="[TIME]"/>
<StrRes Name="vt3" Text="[PAGE#]"/>
<StrRes Name="vt4" Text="[TOTALPAGES#]"/>
<StrRes Name="vt5" Text="[PAGE#] из [TOTALPAGES#]"/>
<StrRes Name="vt6" Text="[LINE#]"/>
<StrRes Name="2900" Text="Список переменных"/>
<StrRes Name="2901" Text="Категория"/>
<StrRes Name="2902" Text="Переменная"/>
<StrRes Name="2903" Text="Изменить"/>
<StrRes Name="2904" Text="Удалить"/>
<StrRes Name="2905" Text="Список"/>
<StrRes Name="2906" Text="Открыть"/>
<StrRes Name="2907" Text="Сохранить"/>
<StrRes Name="2908" Text=" Выражение:"/>
<StrRes Name="2909" Text="Список переменных (*.kd3)|*.kd3"/>
<StrRes Name="2910" Text="Список переменных (*.kd3)|*.kd3"/>
<StrRes Name="vaVar" Text="Переменные"/>
<StrRes Name="vaNoVar" Text="(нет переменных)"/>
<StrRes Name="vaDupName" Text="Переменная с таким именем уже существует"/>
<StrRes Name="mvShift" Text="Смещаемый"/>
<StrRes Name="mvShiftOver" Text="Смещаемый при перекрытии"/>
<StrRes Name="mvVisible" Text="Видимый"/>
<StrRes Name="mvPrintable" Text="Печатаемый"/>
<StrRes Name="mvFormat" Text="Форматирование..."/>
<StrRes Name="mvClear" Text="Очистить текст"/>
<StrRes Name="mvAutoWidth" Text="Автоширина"/>
<StrRes Name="mvWWrap" Text="Переносить слова"/>
<StrRes Name="mvSuppress" Text="Скрывать повторяющиеся"/>
<StrRes Name="mvHideZ" Text="Скрывать нули"/>
<StrRes Name="mvExpr" Text="Выражения в тексте"/>
<StrRes Name="mvHTML" Text="HTML-тэги в тексте"/>
<StrRes Name="mvStretch" Text="Растягиваемый"/>
<StrRes Name="mvStretchToMax" Text="Растягивание до макс.высоты"/>
<StrRes Name="lvDiagonal" Text="Диагональная"/>
<StrRes Name="pvAutoSize" Text="Авторазмер"/>
<StrRes Name="pvCenter" Text="Центрировать"/>
<StrRes Name="pvAspect" Text="Сохранять пропорции"/>
<StrRes Name="bvSplit" Text="Разрешить разрыв"/>
<StrRes Name="bvKeepChild" Text="Держать Child вместе"/>
<StrRes Name="bvPrintChild" Text="Печатать Child если невидимый"/>
<StrRes Name="bvStartPage" Text="Формировать новую страницу"/>
<StrRes Name="bvPrintIfEmpty" Text="Печатать, если Detail пуст"/>
<StrRes Name="bvFooterAfterEach" Text="Footer после каждой записи"/>
<StrRes Name="bvKeepDetail" Text="Держать Detail вместе"/>
<StrRes Name="bvKeepFooter" Text="Держать подвал вместе"/>
<StrRes Name="bvKeepHeader" Text="Держать заголовок вместе"/>
<StrRes Name="bvReprint" Text="Выводить на новой странице"/>
<StrRes Name="bvOnFirst" Text="Печатать на первой странице"/>
<StrRes Name="bvOnLast" Text="Печатать на последней странице"/>
<StrRes Name="bvKeepGroup" Text="Держать вместе"/>
<StrRes Name="bvDrillDown" Text="Разворачиваемый"/>
<StrRes Name="bvResetPageNo" Text="Сбрасывать номер страницы"/>
<StrRes Name="srParent" Text="Печатать на бэнде"/>
<StrRes Name="dsCantFindProc" Text="Не удалось найти главную процедуру"/>
<StrRes Name="4400" Text="Редактор выражений"/>
<StrRes Name="4401" Text="Выражение:"/>
</Resources>
)xml";

}  // namespace

// Safe to repeat before each use of a tool window, because a call that finds the texts present
// changes nothing. The resources are fetched afresh on each call and the pointer is not kept, so a
// replaced resource object is noticed the next time; a static "already loaded" flag would miss
// that and leave captions showing as bare names such as 2000 or oiProp. The names in this table
// share none with the inspector hints, which all begin with "prop", so the two sets can be loaded
// in either order.
void ktxAddToolWindowTexts() {
  // Resources made anew (another language) lack the texts until asked again.
  TktxResources* resources = GetResources();
  // Get answers an unknown name with the name itself, so equality means "not loaded". On fresh
  // resources Get("dtNoData") gives "dtNoData" and the document is added; afterwards it gives "Нет
  // данных." and the add is skipped. One entry vouches for the whole table: dtNoData must stay in
  // the XML with a text that differs from its name, or each call would add everything again. It
  // must also not be supplied alone from elsewhere, since the other entries would then never be
  // loaded. The literal needs its xml delimiter, because texts such as "(Картинка)" contain the
  // bracket and quote that end a plain raw string.
  if (resources->Get("dtNoData") == "dtNoData")
    resources->AddXML(kToolWindowTexts);
}
