import { bootPage } from '../shell/boot';

bootPage('pos');
